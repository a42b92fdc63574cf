import {
  createContext,
  useContext,
  useEffect,
  useMemo,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import {
  AutoLock,
  CallLayer,
  type Engine,
  type EngineState,
  type VerifyPrompt,
} from "./engine-api";
import { VaultStore, type VaultData } from "./vault-store";

interface VaultContextValue {
  engine: Engine;
  store: VaultStore;
  calls: CallLayer<Engine>;
}

const VaultContext = createContext<VaultContextValue | null>(null);

export interface VaultProviderProps {
  engine: Engine;
  /** The window's auto-lock timer; calls and activity re-arm it. */
  autoLock?: AutoLock;
  /** Asks the user for a second factor ("Verify it's you"); calls that meet a demand wait on it. */
  verify?: VerifyPrompt;
  children: ReactNode;
}

const refuseVerify: VerifyPrompt = () => Promise.reject(new Error("Verification cancelled"));

export function VaultProvider({ engine, autoLock, verify, children }: VaultProviderProps) {
  const value = useMemo(() => {
    const store = new VaultStore(engine);
    const calls = new CallLayer(engine, autoLock ?? new AutoLock(engine), (demand) =>
      (verify ?? refuseVerify)(demand),
    );
    return { engine, store, calls };
  }, [engine, autoLock, verify]);
  useEffect(() => value.store.start(), [value]);
  return <VaultContext.Provider value={value}>{children}</VaultContext.Provider>;
}

function useVault(): VaultContextValue {
  const value = useContext(VaultContext);
  if (value === null) throw new Error("useVault outside VaultProvider");
  return value;
}

/** The engine the window was started with. */
export function useEngine(): Engine {
  return useVault().engine;
}

/** The engine's state; null until it has been read once. */
export function useVaultState(): EngineState | null {
  const { store } = useVault();
  return useSyncExternalStore(store.subscribe, store.getState);
}

/** Items (trashed ones included) and vaults while unlocked, refreshed on every announcement. */
export function useVaultData(): VaultData {
  const { store } = useVault();
  return useSyncExternalStore(store.subscribe, store.getData);
}

/**
 * Runs an engine operation through the call layer: it re-arms the auto-lock timer and repeats
 * a call that met a second-factor demand once the user has verified.
 */
export function useCall(): <T>(operation: (engine: Engine) => Promise<T>) => Promise<T> {
  const { calls } = useVault();
  return useMemo(() => (operation) => calls.call(operation), [calls]);
}

/** Reports pointer and key presses, so the auto-lock timer restarts. */
export function useActivity(): () => void {
  const { calls } = useVault();
  return useMemo(
    () => () => {
      calls.activity();
    },
    [calls],
  );
}

/** Asks the engine again (after an error, or for changes it does not announce). */
export function useVaultRefresh(): () => Promise<void> {
  const { store } = useVault();
  return useMemo(() => () => store.refresh(), [store]);
}
