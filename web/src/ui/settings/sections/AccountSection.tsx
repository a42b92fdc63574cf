import { Eye, EyeOff, RefreshCw } from "lucide-react";
import { useState } from "react";
import { Button, ConfirmPasswordDialog, CopyButton } from "../../components";
import { useNotify } from "../../feedback/notices";
import { relativeTime } from "../../frame/relative-time";
import { SyncStatusButton } from "../../frame/SyncStatusButton";
import { useNow } from "../../frame/use-now";
import { revealSecretKey } from "../../vault/engine-api";
import { useCall, useVaultState } from "../../vault/vault-context";
import { useAction } from "../parts/use-action";
import { SettingsActions, SettingsCard, SettingsFact } from "../SettingsCard";

/** The account's facts, "Sync now" for a syncing account, and the Secret Key shown on request. */
export function AccountSection() {
  const state = useVaultState();
  const now = useNow();
  const notify = useNotify();
  const sync = useAction();
  const call = useCall();
  const [asking, setAsking] = useState(false);
  const [secretKey, setSecretKey] = useState<string | null>(null);
  if (state === null) return null;
  return (
    <SettingsCard title="Account">
      <dl className="settings-facts">
        <SettingsFact label="Email">{state.email ?? ""}</SettingsFact>
        <SettingsFact label="Server">{state.serverUrl ?? "None (this device only)"}</SettingsFact>
        <SettingsFact label="This device">{state.deviceName ?? ""}</SettingsFact>
        <SettingsFact label="Last sync">{relativeTime(state.lastSync, now)}</SettingsFact>
      </dl>
      <div className="settings-row">
        <SyncStatusButton state={state} />
        {state.synced && (
          <Button
            size="sm"
            icon={RefreshCw}
            busy={sync.busy || state.syncing}
            busyText="Syncing…"
            onPress={() => {
              sync.run(
                (engine) => engine.sync(),
                () => {
                  notify("Synced", "success");
                },
              );
            }}
          >
            Sync now
          </Button>
        )}
      </div>
      <div className="settings-subcard">
        <h3>Secret Key</h3>
        {secretKey === null ? (
          <SettingsActions>
            <Button
              icon={Eye}
              onPress={() => {
                setAsking(true);
              }}
            >
              Show Secret Key (to add a device)
            </Button>
          </SettingsActions>
        ) : (
          <>
            <p className="settings-secret mono" aria-label="Secret Key">
              {secretKey}
            </p>
            <SettingsActions>
              <CopyButton value={secretKey} label="Secret Key" text="Copy" />
              <Button
                variant="quiet"
                icon={EyeOff}
                onPress={() => {
                  setSecretKey(null);
                }}
              >
                Hide
              </Button>
            </SettingsActions>
          </>
        )}
      </div>
      <ConfirmPasswordDialog
        isOpen={asking}
        confirmLabel="Show"
        onClose={() => {
          setAsking(false);
        }}
        onConfirm={async (password) => {
          const key = await call((engine) => revealSecretKey(engine, password));
          setAsking(false);
          setSecretKey(key);
        }}
      />
    </SettingsCard>
  );
}
