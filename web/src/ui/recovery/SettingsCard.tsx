import { useId, type ReactNode } from "react";
import "./recovery.css";

/** One section of the settings screen: a heading and its card. */
export function SettingsCard({ title, children }: { title: string; children: ReactNode }) {
  const id = useId();
  return (
    <section className="recovery-section" aria-labelledby={id}>
      <h2 id={id} className="recovery-section-title">
        {title}
      </h2>
      <div className="recovery-card">{children}</div>
    </section>
  );
}
