import { MousePointerClick } from "lucide-react";
import { memo } from "react";
import { EmptyState } from "../components";
import { ArchiveView } from "../archive/ArchiveView";
import { GeneratorView } from "../generator/GeneratorView";
import { HealthView } from "../health/HealthView";
import { ItemEditor } from "../items/ItemEditor";
import { ItemView } from "../items/ItemView";
import { OpenTrashProvider } from "../import-export/open-trash";
import { SettingsView } from "../settings/SettingsView";
import { TrashView } from "../trash/TrashView";
import type { View } from "./navigation";

export interface DetailAreaProps {
  view: View;
  /** A vault the list is narrowed to: where a new item goes first. */
  vaultId: string | null;
  onGo: (view: View) => void;
  onReplace: (view: View) => void;
  onBack: () => void;
}

/** The current view in the detail column (wide) or the whole window (narrow). */
/** Memoised: typing in the search leaves an open item or a half-filled editor alone. */
export const DetailArea = memo(function DetailArea({
  view,
  vaultId,
  onGo,
  onReplace,
  onBack,
}: DetailAreaProps) {
  switch (view.name) {
    case "item":
      return (
        <ItemView
          key={view.id}
          itemId={view.id}
          onEdit={() => {
            onGo({ name: "edit", id: view.id });
          }}
          onClose={onBack}
        />
      );
    case "edit":
      return (
        <ItemEditor
          key={view.id ?? "new"}
          itemId={view.id}
          category="login"
          vaultId={vaultId}
          onDone={(savedId) => {
            if (savedId === null) onBack();
            else onReplace({ name: "item", id: savedId });
          }}
        />
      );
    case "generator":
      return <GeneratorView />;
    case "trash":
      return (
        <TrashView
          onOpen={(id) => {
            onGo({ name: "item", id });
          }}
        />
      );
    case "archive":
      return (
        <ArchiveView
          onOpen={(id) => {
            onGo({ name: "item", id });
          }}
        />
      );
    case "watchtower":
      return (
        <HealthView
          onEdit={(id) => {
            onGo({ name: "edit", id });
          }}
        />
      );
    case "settings":
      return (
        <OpenTrashProvider
          open={() => {
            onGo({ name: "trash" });
          }}
        >
          <SettingsView focus={view.focus} />
        </OpenTrashProvider>
      );
    case "items":
      return (
        <div className="view-placeholder">
          <EmptyState icon={MousePointerClick} title="Select an item">
            Pick something on the left, or add a new item.
          </EmptyState>
        </div>
      );
  }
});
