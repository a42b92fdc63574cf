import { CircleAlert, CloudCheck, HardDrive, RefreshCw, WifiOff } from "lucide-react";
import { Button as AriaButton } from "react-aria-components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import { reauthenticate, type EngineState } from "../vault/engine-api";
import { useCall } from "../vault/vault-context";
import { syncStatus } from "./sync-status";
import { useNow } from "./use-now";

/** The sidebar's line about syncing; pressing it syncs now, or verifies first when the server asks. */
export function SyncStatusButton({ state }: { state: EngineState }) {
  const call = useCall();
  const notify = useNotify();
  const now = useNow();
  const status = syncStatus(state, now);
  const Icon = !state.synced
    ? HardDrive
    : status.tone === "busy"
      ? RefreshCw
      : !state.online
        ? WifiOff
        : status.tone === "danger"
          ? CircleAlert
          : CloudCheck;
  const press = () => {
    const run =
      status.action === "verify"
        ? call((engine) => reauthenticate(engine))
        : call((engine) => engine.sync());
    run.catch((e: unknown) => {
      notify(errorText(e), "danger");
    });
  };
  const content = (
    <>
      <Icon size={16} aria-hidden="true" className={status.tone === "busy" ? "spin" : undefined} />
      <span className="sync-text">{status.text}</span>
    </>
  );
  if (status.action === "none") {
    return (
      <div className="sync-status" data-tone={status.tone}>
        {content}
      </div>
    );
  }
  return (
    <AriaButton
      className="sync-status sync-status-button"
      data-tone={status.tone}
      onPress={press}
      isDisabled={state.syncing}
      aria-live="polite"
    >
      {content}
    </AriaButton>
  );
}
