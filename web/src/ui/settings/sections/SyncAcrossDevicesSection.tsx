import { CloudOff, CloudUpload } from "lucide-react";
import { useState } from "react";
import { Button, ConfirmDialog, PasswordField, TextField } from "../../components";
import { DEFAULT_SERVER_URL } from "../../build-settings";
import { useNotify } from "../../feedback/notices";
import { connectServer, disconnectServer, TERMS_VERSION } from "../../vault/engine-api";
import { useVaultState } from "../../vault/vault-context";
import { TermsCheckbox } from "../parts/TermsCheckbox";
import { useAction } from "../parts/use-action";
import { canConnect } from "../settings-rules";
import { SettingsActions, SettingsCard } from "../SettingsCard";

/** Stopping sync keeps the vault here; turning it on uploads it, encrypted. */
export function SyncAcrossDevicesSection() {
  const state = useVaultState();
  if (state === null) return null;
  return (
    <SettingsCard title="Sync across devices">
      {state.synced ? <StopSyncing serverUrl={state.serverUrl ?? ""} /> : <TurnOnSync />}
    </SettingsCard>
  );
}

function StopSyncing({ serverUrl }: { serverUrl: string }) {
  const notify = useNotify();
  const { busy, run } = useAction();
  const [asking, setAsking] = useState(false);
  return (
    <>
      <p>
        {"Syncing with " +
          serverUrl +
          ". Everything is encrypted on this device before it's uploaded."}
      </p>
      <SettingsActions>
        <Button
          icon={CloudOff}
          onPress={() => {
            setAsking(true);
          }}
        >
          Stop syncing this device
        </Button>
      </SettingsActions>
      <ConfirmDialog
        isOpen={asking}
        title="Stop syncing"
        message="Stop syncing this device? Your vault stays here, and stays on the server for your other devices."
        confirmLabel="Stop syncing"
        busyText="Stopping…"
        danger={false}
        busy={busy}
        onCancel={() => {
          setAsking(false);
        }}
        onConfirm={() => {
          run(
            (engine) => disconnectServer(engine),
            () => {
              setAsking(false);
              notify("Sync turned off. Your vault is stored on this device.", "success");
            },
          );
        }}
      />
    </>
  );
}

function TurnOnSync() {
  const notify = useNotify();
  const { busy, run } = useAction();
  const [open, setOpen] = useState(false);
  const [server, setServer] = useState(DEFAULT_SERVER_URL);
  const [password, setPassword] = useState("");
  const [terms, setTerms] = useState(false);
  const ready = canConnect(server, password, terms);
  const submit = () => {
    if (!ready || busy) return;
    run(
      (engine) => connectServer(engine, server, password, TERMS_VERSION),
      () => {
        setPassword("");
        setOpen(false);
        notify("Sync is on. Your vault was uploaded, encrypted.", "success");
      },
    );
  };
  return (
    <>
      <p>
        Your vault is stored on this device only. Connect a sync server to use it on your other
        devices too. The server only ever receives encrypted data.
      </p>
      {!open ? (
        <SettingsActions>
          <Button
            icon={CloudUpload}
            onPress={() => {
              setOpen(true);
            }}
          >
            Turn on sync…
          </Button>
        </SettingsActions>
      ) : (
        <form
          className="settings-form"
          aria-label="Turn on sync"
          onSubmit={(e) => {
            e.preventDefault();
            submit();
          }}
        >
          <TextField
            label="Sync server"
            type="url"
            value={server}
            onChange={setServer}
            isDisabled={busy}
            hint="Your vault, vaults and Trash are uploaded here, encrypted. You sign in on other devices with your email, Secret Key and master password."
          />
          <PasswordField
            label="Master password"
            value={password}
            onChange={setPassword}
            isDisabled={busy}
          />
          <TermsCheckbox isSelected={terms} onChange={setTerms} />
          <SettingsActions>
            <Button
              type="submit"
              variant="primary"
              isDisabled={!ready}
              busy={busy}
              busyText="Uploading your vault…"
            >
              Connect and upload
            </Button>
            <Button
              variant="quiet"
              isDisabled={busy}
              onPress={() => {
                setPassword("");
                setOpen(false);
              }}
            >
              Cancel
            </Button>
          </SettingsActions>
        </form>
      )}
    </>
  );
}
