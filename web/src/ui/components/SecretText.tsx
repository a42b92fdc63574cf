/** The same number of bullets whatever the secret's length, so hiding tells nothing. */
export const HIDDEN_BULLETS = "••••••••••••";

export interface SecretTextProps {
  value: string;
  revealed: boolean;
  multiline?: boolean;
}

export function SecretText({ value, revealed, multiline = false }: SecretTextProps) {
  if (!revealed) {
    return (
      <span className="secret mono" aria-label="Hidden">
        {HIDDEN_BULLETS}
      </span>
    );
  }
  return <span className={`secret mono${multiline ? " secret-multiline" : ""}`}>{value}</span>;
}
