import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { exposeForAutomation } from "./automation/automation-handle";
import { BridgeHandlers, startBridgeListener } from "./bridge/bridge-listener";
import { breachServices } from "./build-settings";
import { AutoLock } from "./engine/session/auto-lock";
import { startBackgroundSync } from "./engine/sync/background-sync";
import { registerVaultHandlers } from "./engine/handlers/vault-handlers";
import { registerAgentHandlers } from "./engine/handlers/agent-handlers";
import { registerCaptureHandler } from "./engine/handlers/capture-offer";
import { agentRequests, registerApprovalHandlers } from "./ui/agents/agent-requests";
import { reportVaultState } from "./engine/handlers/vault-state-reporter";
import { followOneShotSetting } from "./quick/one-shot-setting";
import { DeviceUnlock } from "./engine/session/device-unlock";
import { FileStore } from "./engine/store/file-store";
import { IndexedDbArea } from "./engine/store/indexed-db-area";
import { createEngineWithFiles } from "./engine/wiring/files-and-imports";
import { sharingHooks } from "./sharing/engine-wiring";
import { installDevMock } from "./native/dev-mock";
import { invoke, listen } from "./native/native";
import { App } from "./ui/App";
import { registerFiles } from "./ui/attachments/register";
import { setClipboardWriter, webClipboard } from "./ui/feedback/copy";

if (!window.__obelin) {
  installDevMock();
} else {
  // In the desktop program a copy that clears goes through the native clipboard, which keeps
  // it out of clipboard managers' history; with clearing turned off the web clipboard serves.
  setClipboardWriter({
    write: (value, clearAfterMs) =>
      clearAfterMs === null
        ? webClipboard.write(value, null)
        : invoke("vault_copy", { value }).then(() => undefined),
  });
}

/** Callers may go on without a native answer, but a failed command is always logged. */
function logFailure<T>(cmd: string, call: Promise<T>): Promise<T> {
  return call.catch((e: unknown) => {
    console.error(`native command ${cmd} failed`, e);
    throw e;
  });
}

// The engine starts locked; reloading the page is the same as locking.
// Attachments, imports and backups come wired in; the screens reach them through `withFiles`.
const withFiles = createEngineWithFiles({
  storage: new IndexedDbArea(window.indexedDB, window.localStorage),
  files: new FileStore(window.indexedDB),
  snapshots: new FileStore(window.indexedDB, "obelin-snapshot"),
  hooks: sharingHooks,
  health: breachServices,
});
const engine = withFiles.engine;
registerFiles(withFiles);

exposeForAutomation(engine);

const handlers = new BridgeHandlers();
registerVaultHandlers(handlers, engine);
registerApprovalHandlers(handlers, agentRequests);
registerAgentHandlers(handlers, engine, {
  commit: (opId, account) => invoke("agent_session_commit", { opId, account }),
  done: (opId) => invoke("agent_session_done", { opId }),
});
registerCaptureHandler(handlers, engine);
listen("agent:approval-cancel", ({ id }) => {
  agentRequests.cancel(id);
});
startBridgeListener(handlers).catch((e: unknown) => {
  console.error("bridge listener failed to start", e);
});
reportVaultState(engine, (unlocked) =>
  logFailure("agent_vault_state", invoke("agent_vault_state", { unlocked })),
).catch((e: unknown) => {
  console.error("couldn't report the vault state", e);
});

followOneShotSetting(engine, (enabled) =>
  logFailure("clipboard_one_shot", invoke("clipboard_one_shot", { enabled })),
).catch((e: unknown) => {
  console.error("couldn't tell the clipboard setting", e);
});

const deviceUnlock = new DeviceUnlock(engine, (cmd, args) =>
  logFailure(
    cmd,
    cmd === "device_key_forget"
      ? invoke("device_key_forget", { accountId: args.accountId })
      : invoke("device_key_touch", {
          accountId: args.accountId,
          credentialId: args.credentialId ?? "",
        }),
  ),
);
deviceUnlock.watch();

const autoLock = new AutoLock(engine);
autoLock.start();
startBackgroundSync(engine, {
  isVisible: () => document.visibilityState === "visible",
  onVisible: (fn) => {
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "visible") fn();
    });
  },
  onOnline: (fn) => {
    window.addEventListener("online", fn);
  },
});

interface MessageHandlers {
  firstScreen?: { postMessage(value: null): void };
}

/** The desktop program holds its other windows and set-up back until the first screen shows. */
function tellFirstScreenShown() {
  const page = window as { webkit?: { messageHandlers?: MessageHandlers } };
  page.webkit?.messageHandlers?.firstScreen?.postMessage(null);
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App engine={engine} autoLock={autoLock} onFirstScreen={tellFirstScreenShown} />
    </StrictMode>,
  );
}
