import { FolderLock, Settings, ShieldCheck, WandSparkles, type LucideIcon } from "lucide-react";
import type { View } from "./navigation";

const BUTTONS = [
  { label: "Vault", icon: FolderLock, view: { name: "items" } },
  { label: "Generator", icon: WandSparkles, view: { name: "generator" } },
  { label: "Health", icon: ShieldCheck, view: { name: "watchtower" } },
  { label: "Settings", icon: Settings, view: { name: "settings" } },
] as const satisfies readonly { label: string; icon: LucideIcon; view: View }[];

/** The narrow layout's four destinations; each starts its history over. */
export function BottomBar({ view, onReset }: { view: View; onReset: (view: View) => void }) {
  const current =
    view.name === "item" || view.name === "edit" || view.name === "trash" || view.name === "archive"
      ? "items"
      : view.name;
  return (
    <nav className="bottom-bar" aria-label="Sections">
      {BUTTONS.map((b) => (
        <button
          key={b.label}
          type="button"
          className="bottom-bar-button"
          aria-current={current === b.view.name ? "page" : undefined}
          onClick={() => {
            onReset(b.view);
          }}
        >
          <b.icon size={20} aria-hidden="true" />
          <span>{b.label}</span>
        </button>
      ))}
    </nav>
  );
}
