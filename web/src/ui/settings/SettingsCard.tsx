import { useId, type ReactNode } from "react";

export interface SettingsCardProps {
  title: string;
  /** The line under the title that says what the section is for. */
  lead?: ReactNode;
  tone?: "danger";
  id?: string;
  children?: ReactNode;
}

/** One section of the settings page: a titled card, named for assistive technology by its title. */
export function SettingsCard({ title, lead, tone, id, children }: SettingsCardProps) {
  const headingId = useId();
  return (
    <section className="settings-card" data-tone={tone} aria-labelledby={headingId} id={id}>
      <h2 id={headingId}>{title}</h2>
      {lead !== undefined && <p className="settings-lead">{lead}</p>}
      {children}
    </section>
  );
}

/** A label and its value, one row of facts. */
export function SettingsFact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="settings-fact">
      <dt>{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

/** The card's buttons, in a row that wraps on a narrow window. */
export function SettingsActions({ children }: { children: ReactNode }) {
  return <div className="settings-actions">{children}</div>;
}
