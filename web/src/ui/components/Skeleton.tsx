/** Placeholder rows in the final shape of a list while it loads. */
export function Skeleton({ rows = 6 }: { rows?: number }) {
  return (
    <div className="skeleton" aria-busy="true" aria-label="Loading">
      {Array.from({ length: rows }, (_, i) => (
        <div key={i} className="skeleton-row">
          <span className="skeleton-icon" />
          <span className="skeleton-lines">
            <span className="skeleton-line" style={{ width: `${60 + ((i * 17) % 30)}%` }} />
            <span className="skeleton-line skeleton-line-short" />
          </span>
        </div>
      ))}
    </div>
  );
}
