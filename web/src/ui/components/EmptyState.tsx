import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";

export interface EmptyStateProps {
  icon: LucideIcon;
  title: string;
  children?: ReactNode;
  actions?: ReactNode;
  tone?: "neutral" | "danger";
}

/** Icon, title, one sentence and the main action: every view's empty and error state. */
export function EmptyState({
  icon: Icon,
  title,
  children,
  actions,
  tone = "neutral",
}: EmptyStateProps) {
  return (
    <div className="empty-state" data-tone={tone} role={tone === "danger" ? "alert" : undefined}>
      <span className="empty-state-icon" aria-hidden="true">
        <Icon size={20} />
      </span>
      <h2 className="empty-state-title">{title}</h2>
      {children !== undefined && <p className="empty-state-text">{children}</p>}
      {actions !== undefined && <div className="empty-state-actions">{actions}</div>}
    </div>
  );
}
