import { LogOut } from "lucide-react";
import { useState } from "react";
import { Button, ConfirmDialog } from "../../components";
import { signOut } from "../../vault/engine-api";
import { useVaultState } from "../../vault/vault-context";
import { useAction } from "../parts/use-action";
import { SettingsActions, SettingsCard } from "../SettingsCard";

/** Signing out: a synced vault stays on the server, a device-only one is erased. */
export function ThisDeviceSection() {
  const state = useVaultState();
  const { busy, run } = useAction();
  const [asking, setAsking] = useState(false);
  if (state === null) return null;
  const synced = state.synced;
  return (
    <SettingsCard
      title="This device"
      lead={
        synced
          ? "Signing out removes Obelin's data from this device only. Your vault stays on the server."
          : "Your vault is stored only on this device. Signing out erases it; export a backup or turn on sync first."
      }
    >
      <SettingsActions>
        <Button
          variant={synced ? "secondary" : "danger"}
          icon={LogOut}
          onPress={() => {
            setAsking(true);
          }}
        >
          Sign out
        </Button>
      </SettingsActions>
      <ConfirmDialog
        isOpen={asking}
        title="Sign out"
        message={
          synced
            ? "Sign out of Obelin on this device? You'll need your Secret Key and master password to sign back in."
            : "Sign out and erase your vault from this device? It isn't synced anywhere, so it can't be recovered."
        }
        confirmLabel={synced ? "Sign out" : "Sign out and erase"}
        busyText="Signing out…"
        busy={busy}
        onCancel={() => {
          setAsking(false);
        }}
        onConfirm={() => {
          run(
            (engine) => signOut(engine),
            () => {
              setAsking(false);
            },
          );
        }}
      />
    </SettingsCard>
  );
}
