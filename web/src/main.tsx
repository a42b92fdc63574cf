import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BridgeHandlers, startBridgeListener } from "./bridge/bridge-listener";
import { installDevMock } from "./native/dev-mock";
import { App } from "./ui/App";

if (!window.__obelin) installDevMock();

// The vault's handlers register here as the engine grows; until then every
// request is answered "unknown request".
const handlers = new BridgeHandlers();
startBridgeListener(handlers).catch((e: unknown) => {
  console.error("bridge listener failed to start", e);
});

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
