import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { exposeForAutomation } from "./automation/automation-handle";
import { BridgeHandlers, startBridgeListener } from "./bridge/bridge-listener";
import { AutoLock, startBackgroundSync } from "./engine/core/auto-lock";
import { Engine } from "./engine/core/engine";
import { registerVaultHandlers } from "./engine/handlers/vault-handlers";
import { reportVaultState } from "./engine/handlers/vault-state-reporter";
import { DeviceUnlock } from "./engine/session/device-unlock";
import { FileStore } from "./engine/store/file-store";
import { IndexedDbArea } from "./engine/store/indexed-db-area";
import { installDevMock } from "./native/dev-mock";
import { invoke } from "./native/native";
import { App } from "./ui/App";

if (!window.__obelin) installDevMock();

// The engine starts locked; reloading the page is the same as locking.
const engine = new Engine({
  storage: new IndexedDbArea(window.indexedDB, window.localStorage),
  files: new FileStore(window.indexedDB),
  snapshots: new FileStore(window.indexedDB, "obelin-snapshot"),
});

exposeForAutomation(engine);

const handlers = new BridgeHandlers();
registerVaultHandlers(handlers, engine);
startBridgeListener(handlers).catch((e: unknown) => {
  console.error("bridge listener failed to start", e);
});
reportVaultState(engine, (unlocked) => invoke("agent_vault_state", { unlocked })).catch((e: unknown) => {
  console.error("couldn't report the vault state", e);
});

const deviceUnlock = new DeviceUnlock(engine, (cmd, args) =>
  cmd === "device_key_forget"
    ? invoke("device_key_forget", { accountId: args.accountId })
    : invoke("device_key_touch", { accountId: args.accountId, credentialId: args.credentialId ?? "" }),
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

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
