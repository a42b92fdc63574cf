// Lets the pages run in a plain browser (`npm run dev`): every command gets a
// harmless answer, as the native half on a machine without Obelin's services.

import { createMockNative } from "./mock";
import { setNativeTransport } from "./native";

export function installDevMock(): void {
  const ok = () => null;
  setNativeTransport(
    createMockNative({
      bridge_ready: ok,
      bridge_reply: ok,
      google_open: ok,
      agent_vault_state: ok,
      device_key_status: () => ({ supported: false, available: false }),
      quick_status: () => ({ status: "locked", email: null }),
      quick_context: () => ({ app: null }),
      quick_hide: ok,
    }),
  );
}
