import { useEffect, useRef, useState } from "react";
import "./styles/tokens.css";
import "./components/components.css";
import "./styles/screens.css";
import { NoticesProvider, useClearNoticesOnLock } from "./feedback/notices";
import { LockScreen } from "./lock/LockScreen";
import { Onboarding } from "./onboarding/Onboarding";
import { ResetProvider, useReset } from "./recovery/reset-context";
import { useActivityPing } from "./screens/activity";
import { deferredScreen } from "./screens/deferred-screen";
import { selectScreen } from "./screens/select-screen";
import { shareThemeSetting, useTheme } from "./styles/theme";
import type { AutoLock, Engine } from "./vault/engine-api";
import { VaultProvider, useVaultState } from "./vault/vault-context";
import { useVerifyController } from "./verify/verify-controller";
import { VerifyDialog } from "./verify/VerifyDialog";

const busyScreen = (
  <div className="busy-screen" role="status" aria-label="Opening Obelin">
    <span className="spinner" aria-hidden="true" />
  </div>
);

// The unlocked vault and the rarer screens load apart from the first screen, so the window
// shows its welcome or lock screen without waiting for their code.
const frame = deferredScreen(() => import("./frame/Frame").then((m) => m.Frame), busyScreen);
const resetScreen = deferredScreen(
  () => import("./recovery/ResetScreen").then((m) => m.ResetScreen),
  busyScreen,
);
const agentRequestHost = deferredScreen(
  () => import("./agents/AgentRequestHost").then((m) => m.AgentRequestHost),
  null,
);

/**
 * Once the first screen has had its frame: tells `onShown`, then fetches the later screens'
 * code. A hidden window gets no frames, so it goes on after a short wait instead.
 */
function afterFirstScreen(onShown?: () => void) {
  let done = false;
  const go = () => {
    if (done) return;
    done = true;
    onShown?.();
    for (const screen of [frame, resetScreen, agentRequestHost]) {
      screen.preload().catch((e: unknown) => {
        console.error("couldn't load a screen's code", e);
      });
    }
  };
  requestAnimationFrame(() => setTimeout(go, 0));
  setTimeout(go, 500);
}

export interface AppProps {
  engine: Engine;
  autoLock?: AutoLock;
  /** Called once, after the first screen other than the busy one has been painted. */
  onFirstScreen?: () => void;
}

/** The vault window: notices and the second-factor prompt above whichever screen the state asks for. */
export function App({ engine, autoLock, onFirstScreen }: AppProps) {
  const verify = useVerifyController();
  return (
    <NoticesProvider>
      <VaultProvider engine={engine} autoLock={autoLock} verify={verify.prompt}>
        <ResetProvider>
          <Screens onFirstScreen={onFirstScreen} />
        </ResetProvider>
        <agentRequestHost.Screen />
        <VerifyDialog request={verify.request} />
      </VaultProvider>
    </NoticesProvider>
  );
}

function Screens({ onFirstScreen }: { onFirstScreen?: () => void }) {
  const state = useVaultState();
  const [newSecretKey, setNewSecretKey] = useState<string | null>(null);
  const theme = state?.settings.theme;
  useTheme(theme ?? "system");
  useEffect(() => {
    if (theme !== undefined) shareThemeSetting(theme);
  }, [theme]);
  useActivityPing();
  useClearNoticesOnLock(state?.status);
  const { reset } = useReset();
  const screen = selectScreen(state, newSecretKey !== null);
  const firstScreenSeen = useRef(false);
  useEffect(() => {
    if (screen === "busy" || firstScreenSeen.current) return;
    firstScreenSeen.current = true;
    afterFirstScreen(onFirstScreen);
  }, [screen, onFirstScreen]);
  if (reset !== null) return <resetScreen.Screen start={reset} />;
  switch (screen) {
    case "busy":
      return busyScreen;
    case "onboarding":
      return <Onboarding newSecretKey={newSecretKey} onSecretKey={setNewSecretKey} />;
    case "lock":
      return <LockScreen />;
    case "frame":
      return state === null ? null : <frame.Screen state={state} />;
  }
}
