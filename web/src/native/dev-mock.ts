// Lets the pages run in a plain browser (`npm run dev`): every command of the
// table gets the answer the native half gives on a machine without Obelin's
// services. The type requires an answer for each command in commands.ts.

import type { CommandMap, CommandName } from "./commands";
import { createMockNative } from "./mock";
import { setNativeTransport } from "./native";

type DevAnswers = { [C in CommandName]: (args: CommandMap[C]["args"]) => CommandMap[C]["result"] };

const BROWSER_LINK_UNAVAILABLE =
  "Obelin can't verify the browser link on this system yet, so agents can't sign in to websites here.";
const APP_DEVELOPER_UNAVAILABLE =
  "Obelin can't check who made an app on this system yet, so agents can't sign in to desktop apps here.";

function refuse(text: string): () => never {
  return () => {
    throw new Error(text);
  };
}

const devAnswers: DevAnswers = {
  bridge_ready: () => null,
  bridge_reply: () => null,
  google_open: () => null,
  agent_vault_state: () => null,
  agent_settings: () => ({
    enabled: false,
    exePath: "",
    os: "linux",
    websites: false,
    apps: false,
    websitesUnavailable: BROWSER_LINK_UNAVAILABLE,
    appsUnavailable: APP_DEVELOPER_UNAVAILABLE,
  }),
  agent_overview: () => ({ grants: [], sessions: [], activity: [] }),
  agent_set_enabled: refuse("Couldn't save the setting: the Obelin desktop app keeps this setting"),
  agent_revoke: () => false,
  agent_check_app: refuse("That request is no longer open."),
  agent_session_commit: refuse(
    "The session ended (revoked, expired, or Obelin was locked) before Obelin made the change. Nothing was changed.",
  ),
  agent_session_done: () => null,
  device_key_status: () => ({ supported: false, available: false }),
  device_key_enroll: refuse(
    "Unlocking with your device isn't available in Obelin for this system yet.",
  ),
  device_key_unlock: refuse("Unlocking with your device isn't set up for Obelin on this computer."),
  device_key_forget: () => null,
  device_key_settle: () => null,
  device_key_touch: () => null,
  quick_status: () => ({ status: "locked", email: null }),
  quick_context: () => ({ app: null }),
  quick_hide: () => null,
  quick_search: () => [],
  quick_fill: refuse("Typing into other applications needs the Obelin desktop app."),
  quick_fill_field: refuse("Typing into other applications needs the Obelin desktop app."),
  quick_copy: refuse("Copying from Quick Access needs the Obelin desktop app."),
  quick_capture: refuse("Capturing selected text needs the Obelin desktop app."),
  quick_open_main: () => null,
  vault_copy: refuse("Copying through Obelin needs the Obelin desktop app."),
  clipboard_one_shot: () => null,
};

export function installDevMock(): void {
  setNativeTransport(createMockNative(devAnswers));
}
