import { useEffect, useState } from "react";
import { AgentRequestHost } from "./agents/AgentRequestHost";
import "./components";
import "./styles/screens.css";
import { Frame } from "./frame/Frame";
import { NoticesProvider, useClearNoticesOnLock } from "./feedback/notices";
import { LockScreen } from "./lock/LockScreen";
import { Onboarding } from "./onboarding/Onboarding";
import { ResetProvider, useReset } from "./recovery/reset-context";
import { ResetScreen } from "./recovery/ResetScreen";
import { useActivityPing } from "./screens/activity";
import { selectScreen } from "./screens/select-screen";
import { shareThemeSetting, useTheme } from "./styles/theme";
import type { AutoLock, Engine } from "./vault/engine-api";
import { VaultProvider, useVaultState } from "./vault/vault-context";
import { useVerifyController } from "./verify/verify-controller";
import { VerifyDialog } from "./verify/VerifyDialog";

export interface AppProps {
  engine: Engine;
  autoLock?: AutoLock;
}

/** The vault window: notices and the second-factor prompt above whichever screen the state asks for. */
export function App({ engine, autoLock }: AppProps) {
  const verify = useVerifyController();
  return (
    <NoticesProvider>
      <VaultProvider engine={engine} autoLock={autoLock} verify={verify.prompt}>
        <ResetProvider>
          <Screens />
        </ResetProvider>
        <AgentRequestHost />
        <VerifyDialog request={verify.request} />
      </VaultProvider>
    </NoticesProvider>
  );
}

function Screens() {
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
  if (reset !== null) return <ResetScreen start={reset} />;
  switch (selectScreen(state, newSecretKey !== null)) {
    case "busy":
      return (
        <div className="busy-screen" role="status" aria-label="Opening Obelin">
          <span className="spinner" aria-hidden="true" />
        </div>
      );
    case "onboarding":
      return <Onboarding newSecretKey={newSecretKey} onSecretKey={setNewSecretKey} />;
    case "lock":
      return <LockScreen />;
    case "frame":
      return state === null ? null : <Frame state={state} />;
  }
}
