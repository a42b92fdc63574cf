import { Archive, ArchiveRestore } from "lucide-react";
import { useMemo } from "react";
import { Button } from "../components";
import { CollectionPage } from "../collections/CollectionPage";
import { unarchived } from "../collections/collection-texts";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import { relativeTime } from "../frame/relative-time";
import { useNow } from "../frame/use-now";
import { itemKind, saveItem, type DecryptedItem } from "../vault/engine-api";
import { useCall, useVaultData } from "../vault/vault-context";

export function ArchiveView({ onOpen }: { onOpen: (id: string) => void }) {
  const data = useVaultData();
  const call = useCall();
  const notify = useNotify();
  const now = useNow();
  // An archived item in the Trash shows only in the Trash.
  const archived = useMemo(
    () => data.items.filter((i) => !i.trashed && i.overview.archived === true),
    [data.items],
  );
  const viewOnly = useMemo(
    () => new Set(data.vaults.filter((v) => v.role === "viewer").map((v) => v.id)),
    [data.vaults],
  );

  const unarchive = (item: DecryptedItem) => {
    const overview = { ...item.overview };
    delete overview.archived;
    call((engine) =>
      saveItem(engine, { id: item.id, vaultId: item.vaultId, overview, details: item.details }),
    ).then(
      () => {
        notify(unarchived(item.overview.title), "success");
      },
      (e: unknown) => {
        notify(errorText(e), "danger");
      },
    );
  };

  return (
    <CollectionPage
      title="Archive"
      lead="Archived items stay in your vault and sync to all your devices, but they're left out of your list, search, autofill and vault health."
      items={archived}
      empty={{
        icon: Archive,
        title: "Nothing archived",
        text: "Archive an item to keep it without seeing it every day.",
      }}
      describe={(item) =>
        `${itemKind(item.overview.category).label} · archived ${relativeTime(item.updatedAt, now)}`
      }
      onOpen={onOpen}
      rowActions={(item) =>
        viewOnly.has(item.vaultId) ? null : (
          <Button
            size="sm"
            icon={ArchiveRestore}
            aria-label={`Unarchive ${item.overview.title}`}
            onPress={() => {
              unarchive(item);
            }}
          >
            Unarchive
          </Button>
        )
      }
    />
  );
}
