import { useCallback, useEffect, useState } from "react";
import { ConfirmDialog, ConfirmPasswordDialog, Switch } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import { TRAVEL_ON_QUESTION, type VaultSummary } from "../vault/engine-api";
import { useCall, useVaultData, useVaultState } from "../vault/vault-context";
import { setTravelMode, setVaultTravelSafe, travelStatus } from "./recovery-calls";

/** The account's travel switch and each vault's "Safe for travel" mark. */
export function TravelSafetyCard() {
  const state = useVaultState();
  if (state?.serverUrl == null)
    return (
      <p className="muted">
        Travel safety hides vaults on your synced devices while you travel. Turn on sync to use it.
      </p>
    );
  return <TravelControls />;
}

function TravelControls() {
  const call = useCall();
  const notify = useNotify();
  const { vaults } = useVaultData();
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [asking, setAsking] = useState<"on" | "off" | null>(null);
  const [busy, setBusy] = useState(false);

  const refresh = useCallback(() => {
    call((engine) => travelStatus(engine)).then(
      (answer) => {
        setEnabled(answer.enabled);
        setError(null);
      },
      (e: unknown) => {
        setError(errorText(e));
      },
    );
  }, [call]);
  useEffect(() => {
    refresh();
  }, [refresh]);

  const turnOn = () => {
    setBusy(true);
    call((engine) => setTravelMode(engine, true)).then(
      () => {
        setEnabled(true);
        setBusy(false);
        setAsking(null);
      },
      (e: unknown) => {
        setError(errorText(e));
        setBusy(false);
        setAsking(null);
      },
    );
  };

  return (
    <div className="form">
      <p className="muted">
        Before you travel where your devices might be searched, mark the vaults you need as safe for
        travel and turn this on. The other vaults are removed from all your devices until you turn
        it off; nothing is deleted on the server.
      </p>
      <Switch
        isSelected={enabled === true}
        isDisabled={enabled === null}
        onChange={(on) => {
          setError(null);
          setAsking(on ? "on" : "off");
        }}
      >
        Travel safety
      </Switch>
      {error !== null && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <ul className="travel-vaults" aria-label="Vaults">
        {vaults.map((vault) => (
          <TravelVaultRow
            key={vault.id}
            vault={vault}
            onError={(text) => {
              setError(text);
            }}
          />
        ))}
      </ul>
      <ConfirmDialog
        isOpen={asking === "on"}
        title="Turn on travel safety"
        message={TRAVEL_ON_QUESTION}
        confirmLabel="Turn on travel safety"
        busyText="Turning on…"
        danger={false}
        busy={busy}
        onConfirm={turnOn}
        onCancel={() => {
          setAsking(null);
        }}
      />
      <ConfirmPasswordDialog
        isOpen={asking === "off"}
        title="Turn off travel safety"
        message="Enter your master password to bring your other vaults back to your devices."
        confirmLabel="Turn off travel safety"
        busyText="Turning off…"
        onClose={() => {
          setAsking(null);
        }}
        onConfirm={async (password) => {
          const done = await call((engine) => setTravelMode(engine, false, password));
          setEnabled(false);
          setAsking(null);
          if (done !== null) notify(done, "success");
        }}
      />
    </div>
  );
}

function TravelVaultRow({
  vault,
  onError,
}: {
  vault: VaultSummary;
  onError: (text: string) => void;
}) {
  const call = useCall();
  const [saving, setSaving] = useState(false);
  const manages = vault.role === "manager";
  return (
    <li className="travel-vault" aria-label={vault.name}>
      <span className="travel-vault-name">
        {vault.name}
        {vault.shared && <span className="muted"> · Shared</span>}
      </span>
      {manages ? (
        <Switch
          isSelected={vault.travelSafe}
          isDisabled={saving}
          onChange={(safe) => {
            setSaving(true);
            call((engine) => setVaultTravelSafe(engine, vault.id, safe)).then(
              () => {
                setSaving(false);
              },
              (e: unknown) => {
                onError(errorText(e));
                setSaving(false);
              },
            );
          }}
        >
          Safe for travel
        </Switch>
      ) : (
        <span className="muted">
          {vault.travelSafe ? "Safe for travel" : "Not safe for travel"} · set by its managers
        </span>
      )}
    </li>
  );
}
