import { LogOut } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { Button, ConfirmDialog, Skeleton } from "../../components";
import { errorText } from "../../feedback/error-text";
import { useNotify } from "../../feedback/notices";
import { relativeTime } from "../../frame/relative-time";
import { useNow } from "../../frame/use-now";
import { listDevices, revokeDevice, signOutOtherDevices } from "../../vault/engine-api";
import { useCall, useVaultState } from "../../vault/vault-context";
import { useAction } from "../parts/use-action";
import { SettingsActions, SettingsCard } from "../SettingsCard";

interface DeviceRow {
  id: string;
  name: string;
  lastUsedAt: string | null;
  current: boolean;
}

/** Server rows, read defensively: a missing name or date shows as such, not as a crash. */
export function deviceRows(list: unknown[]): DeviceRow[] {
  const rows: DeviceRow[] = [];
  for (const entry of list) {
    if (typeof entry !== "object" || entry === null) continue;
    const e = entry as Record<string, unknown>;
    if (typeof e.id !== "string") continue;
    rows.push({
      id: e.id,
      name:
        typeof e.deviceName === "string" && e.deviceName !== "" ? e.deviceName : "Unnamed device",
      lastUsedAt: typeof e.lastUsedAt === "string" ? e.lastUsedAt : null,
      current: e.current === true,
    });
  }
  return rows;
}

const LEAD =
  "Where your account is signed in. A device you sign out has to sign in again, with a code if two-step verification is on.";

export function DevicesSection() {
  const state = useVaultState();
  if (state === null) return null;
  return (
    <SettingsCard title="Devices" lead={LEAD}>
      {state.synced ? (
        <DeviceList />
      ) : (
        <p className="settings-hint">
          This vault isn't synced, so it is signed in on this device only.
        </p>
      )}
    </SettingsCard>
  );
}

function DeviceList() {
  const call = useCall();
  const notify = useNotify();
  const now = useNow();
  const { busy, run } = useAction();
  const [lists, setLists] = useState<{ sessions: DeviceRow[]; trusted: DeviceRow[] } | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [askingOthers, setAskingOthers] = useState(false);

  const load = useCallback(() => {
    call((engine) => listDevices(engine)).then(
      (answer) => {
        setLists({ sessions: deviceRows(answer.sessions), trusted: deviceRows(answer.trusted) });
        setLoadError(null);
      },
      (e: unknown) => {
        setLoadError(errorText(e));
      },
    );
  }, [call]);
  useEffect(load, [load]);

  if (lists === null)
    return loadError !== null ? (
      <div className="settings-row">
        <p className="form-error">{loadError}</p>
        <Button size="sm" onPress={load}>
          Try again
        </Button>
      </div>
    ) : (
      <Skeleton rows={2} />
    );

  const remove = (row: DeviceRow, done: string) => {
    run(
      (engine) => revokeDevice(engine, row.id),
      () => {
        notify(done, "success");
        load();
      },
    );
  };
  const used = (row: DeviceRow) =>
    row.lastUsedAt === null ? "" : `Last used ${relativeTime(row.lastUsedAt, now)}`;

  return (
    <>
      <ul className="settings-list" aria-label="Signed-in devices">
        {lists.sessions.map((row) => (
          <li key={row.id} aria-label={row.name}>
            <span className="settings-list-text">
              <span>
                {row.name}
                {row.current && <span className="settings-badge">This device</span>}
              </span>
              <span>{used(row)}</span>
            </span>
            {!row.current && (
              <Button
                size="sm"
                isDisabled={busy}
                onPress={() => {
                  remove(row, `Signed out ${row.name}`);
                }}
              >
                Sign out
              </Button>
            )}
          </li>
        ))}
        {lists.trusted.map((row) => (
          <li key={row.id} aria-label={`${row.name}, trusted`}>
            <span className="settings-list-text">
              <span>
                {row.name}
                <span className="settings-badge">Trusted</span>
              </span>
              <span>{used(row)}</span>
            </span>
            <Button
              size="sm"
              variant="quiet"
              isDisabled={busy}
              onPress={() => {
                remove(row, `${row.name} will ask for a code again`);
              }}
            >
              Forget
            </Button>
          </li>
        ))}
      </ul>
      <SettingsActions>
        <Button
          icon={LogOut}
          isDisabled={lists.sessions.every((r) => r.current)}
          onPress={() => {
            setAskingOthers(true);
          }}
        >
          Sign out everywhere else
        </Button>
      </SettingsActions>
      <ConfirmDialog
        isOpen={askingOthers}
        title="Sign out everywhere else?"
        message="Every other device signs out and has to sign in again. This device stays signed in."
        confirmLabel="Sign out everywhere else"
        busyText="Signing out…"
        busy={busy}
        onCancel={() => {
          setAskingOthers(false);
        }}
        onConfirm={() => {
          run(
            (engine) => signOutOtherDevices(engine),
            () => {
              setAskingOthers(false);
              notify("Signed out everywhere else", "success");
              load();
            },
          );
        }}
      />
    </>
  );
}
