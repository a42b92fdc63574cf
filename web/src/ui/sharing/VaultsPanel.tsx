import { FolderLock, Plus, Users } from "lucide-react";
import { createElement, useState } from "react";
import { Button, ConfirmDialog } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import {
  createVault,
  deleteVault,
  renameVault,
  sharingOperations,
  type VaultSummary,
} from "../vault/engine-api";
import { useCall, useVaultData, useVaultState } from "../vault/vault-context";
import { roleLabel } from "./share-texts";
import { VaultNameDialog } from "./VaultNameDialog";
import { VaultPeopleDialog } from "./VaultPeopleDialog";
import "./sharing.css";

type Open =
  { kind: "new" } | { kind: "rename" | "delete" | "leave" | "people"; vault: VaultSummary } | null;

const itemCountText = (n: number) => `${String(n)} item${n === 1 ? "" : "s"}`;

export function VaultsPanel() {
  const { vaults } = useVaultData();
  const state = useVaultState();
  const call = useCall();
  const notify = useNotify();
  const [open, setOpen] = useState<Open>(null);
  const [busy, setBusy] = useState(false);
  const syncing = state !== null && state.serverUrl !== null;
  const close = () => {
    setOpen(null);
  };

  const remove = (vault: VaultSummary, leave: boolean) => {
    setBusy(true);
    call((engine) =>
      leave ? sharingOperations(engine).leaveVault(vault.id) : deleteVault(engine, vault.id),
    ).then(
      () => {
        setBusy(false);
        setOpen(null);
        notify(leave ? `You left ${vault.name}` : `Deleted ${vault.name}`, "success");
      },
      (e: unknown) => {
        setBusy(false);
        setOpen(null);
        notify(errorText(e), "danger");
      },
    );
  };

  return (
    <section className="settings-section vaults-section" aria-labelledby="settings-vaults">
      <div className="vaults-head">
        <h2 id="settings-vaults">Vaults</h2>
        <Button
          size="sm"
          icon={Plus}
          onPress={() => {
            setOpen({ kind: "new" });
          }}
        >
          New vault
        </Button>
      </div>
      <ul className="sharing-list vault-list" aria-label="Vaults">
        {vaults.map((vault) => (
          <li key={vault.id} className="sharing-row vault-row">
            {createElement(vault.shared ? Users : FolderLock, {
              size: 20,
              "aria-hidden": true,
              className: "sharing-row-icon",
            })}
            <div className="sharing-row-text">
              <span className="sharing-row-title">
                {vault.name}
                {vault.shared && <span className="sharing-badge">Shared</span>}
              </span>
              <span className="sharing-row-sub">
                {itemCountText(vault.itemCount)}
                {!vault.owned && ` · ${roleLabel(vault.role)}`}
              </span>
            </div>
            <div className="sharing-actions vault-actions">
              {syncing && (
                <Button
                  size="sm"
                  icon={Users}
                  aria-label={`People in ${vault.name}`}
                  onPress={() => {
                    setOpen({ kind: "people", vault });
                  }}
                >
                  People
                </Button>
              )}
              {vault.role === "manager" && (
                <Button
                  size="sm"
                  aria-label={`Rename ${vault.name}`}
                  onPress={() => {
                    setOpen({ kind: "rename", vault });
                  }}
                >
                  Rename
                </Button>
              )}
              {vault.owned ? (
                <Button
                  size="sm"
                  variant="danger"
                  aria-label={`Delete ${vault.name}`}
                  onPress={() => {
                    setOpen({ kind: "delete", vault });
                  }}
                >
                  Delete
                </Button>
              ) : (
                syncing && (
                  <Button
                    size="sm"
                    variant="danger"
                    aria-label={`Leave ${vault.name}`}
                    onPress={() => {
                      setOpen({ kind: "leave", vault });
                    }}
                  >
                    Leave
                  </Button>
                )
              )}
            </div>
          </li>
        ))}
      </ul>

      {open?.kind === "new" && (
        <VaultNameDialog
          title="New vault"
          initial=""
          confirmLabel="Create vault"
          busyText="Creating…"
          onClose={close}
          onSave={(name) =>
            call((engine) => createVault(engine, name)).then((made) => {
              notify(`Created ${made.name}`, "success");
            })
          }
        />
      )}
      {open?.kind === "rename" && (
        <VaultNameDialog
          title={`Rename ${open.vault.name}`}
          initial={open.vault.name}
          confirmLabel="Rename"
          busyText="Renaming…"
          onClose={close}
          onSave={(name) =>
            call((engine) =>
              syncing
                ? sharingOperations(engine).renameSharedVault(open.vault.id, name)
                : renameVault(engine, open.vault.id, name),
            ).then(() => {
              notify("Vault renamed", "success");
            })
          }
        />
      )}
      {open?.kind === "people" && <VaultPeopleDialog vault={open.vault} onClose={close} />}
      <ConfirmDialog
        isOpen={open?.kind === "delete" || open?.kind === "leave"}
        title={open?.kind === "leave" ? `Leave ${open.vault.name}?` : `Delete ${vaultName(open)}?`}
        message={
          open?.kind === "leave"
            ? "Its items disappear from your devices. A manager can invite you again."
            : "Everything in it is erased from your devices and the server, and from everyone it’s shared with. This can’t be undone."
        }
        confirmLabel={open?.kind === "leave" ? "Leave vault" : "Delete vault"}
        busyText={open?.kind === "leave" ? "Leaving…" : "Deleting…"}
        busy={busy}
        onConfirm={() => {
          if (open?.kind === "delete" || open?.kind === "leave")
            remove(open.vault, open.kind === "leave");
        }}
        onCancel={close}
      />
    </section>
  );
}

function vaultName(open: Open): string {
  return open !== null && open.kind !== "new" ? open.vault.name : "";
}
