import { Trash2, Undo2 } from "lucide-react";
import { useMemo, useState } from "react";
import { Button, ConfirmDialog } from "../components";
import { CollectionPage } from "../collections/CollectionPage";
import { emptiedTrash, emptyTrashQuestion, purgeQuestion } from "../collections/collection-texts";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import { relativeTime } from "../frame/relative-time";
import { useNow } from "../frame/use-now";
import { emptyTrash, purgeItem, restoreItem, type DecryptedItem } from "../vault/engine-api";
import { useCall, useVaultData } from "../vault/vault-context";

type Asking = { kind: "empty"; count: number } | { kind: "purge"; item: DecryptedItem } | null;

export function TrashView({ onOpen }: { onOpen: (id: string) => void }) {
  const data = useVaultData();
  const call = useCall();
  const notify = useNotify();
  const now = useNow();
  const [asking, setAsking] = useState<Asking>(null);
  const [busy, setBusy] = useState(false);
  const trashed = useMemo(() => data.items.filter((i) => i.trashed), [data.items]);
  const viewOnly = useMemo(
    () => new Set(data.vaults.filter((v) => v.role === "viewer").map((v) => v.id)),
    [data.vaults],
  );

  const run = (op: Parameters<typeof call>[0], done: (result: unknown) => void) => {
    setBusy(true);
    call(op).then(
      (result) => {
        setBusy(false);
        setAsking(null);
        done(result);
      },
      (e: unknown) => {
        setBusy(false);
        setAsking(null);
        notify(errorText(e), "danger");
      },
    );
  };

  const confirm = () => {
    if (asking?.kind === "empty") {
      run(
        (engine) => emptyTrash(engine),
        (count) => {
          notify(emptiedTrash(count as number), "success");
        },
      );
    } else if (asking?.kind === "purge") {
      run(
        (engine) => purgeItem(engine, asking.item.id),
        () => {
          notify("Deleted permanently", "success");
        },
      );
    }
  };

  return (
    <>
      <CollectionPage
        title="Trash"
        lead="Trashed items sync to all your devices. Restore one to put it back, or delete it for good."
        actions={
          trashed.length > 0 ? (
            <Button
              variant="danger"
              icon={Trash2}
              onPress={() => {
                setAsking({ kind: "empty", count: trashed.length });
              }}
            >
              Empty trash
            </Button>
          ) : undefined
        }
        items={trashed}
        empty={{
          icon: Trash2,
          title: "Trash is empty",
          text: "Items you move to the Trash wait here until you delete them for good.",
        }}
        describe={(item) => `Deleted ${relativeTime(item.updatedAt, now)}`}
        onOpen={onOpen}
        rowActions={(item) =>
          viewOnly.has(item.vaultId) ? null : (
            <>
              <Button
                size="sm"
                icon={Undo2}
                onPress={() => {
                  call((engine) => restoreItem(engine, item.id)).then(
                    () => {
                      notify(`Restored ${item.overview.title}`, "success");
                    },
                    (e: unknown) => {
                      notify(errorText(e), "danger");
                    },
                  );
                }}
              >
                Restore
              </Button>
              <Button
                size="sm"
                variant="quiet"
                icon={Trash2}
                iconOnly
                onPress={() => {
                  setAsking({ kind: "purge", item });
                }}
              >
                {`Delete ${item.overview.title} permanently`}
              </Button>
            </>
          )
        }
      />
      <ConfirmDialog
        isOpen={asking !== null}
        title={asking?.kind === "purge" ? "Delete permanently?" : "Empty trash?"}
        message={
          asking === null
            ? ""
            : asking.kind === "empty"
              ? emptyTrashQuestion(asking.count)
              : purgeQuestion(asking.item.overview.title)
        }
        confirmLabel={asking?.kind === "purge" ? "Delete permanently" : "Empty trash"}
        busyText="Deleting…"
        busy={busy}
        onCancel={() => {
          setAsking(null);
        }}
        onConfirm={confirm}
      />
    </>
  );
}
