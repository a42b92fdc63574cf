/** Obelin's mark: an obelisk on a rounded tile in the accent colour. */
export function ProductMark({ size = 32 }: { size?: number }) {
  return (
    <svg className="product-mark" width={size} height={size} viewBox="0 0 32 32" aria-hidden="true">
      <rect width="32" height="32" rx="8" fill="var(--color-accent)" />
      <path d="M16 5 L19.5 10 L19.5 25 L12.5 25 L12.5 10 Z" fill="var(--color-accent-text)" />
      <rect x="9" y="25" width="14" height="2.5" rx="1" fill="var(--color-accent-text)" />
    </svg>
  );
}
