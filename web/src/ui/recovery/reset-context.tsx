import { createContext, useContext, useMemo, useState, type ReactNode } from "react";

/** Where a "Forgot master password?" reset was started and what it already knows. */
export interface ResetStart {
  email: string;
  serverUrl: string;
  /** From the lock screen: the e-mail is the remembered account's and no server is asked. */
  fromLock: boolean;
  /** The remembered account keeps its vault on this device only. */
  deviceOnly: boolean;
}

interface ResetContextValue {
  reset: ResetStart | null;
  start: (reset: ResetStart) => void;
  end: () => void;
}

const ResetContext = createContext<ResetContextValue | null>(null);

/**
 * Holds a started reset above the screen choice: a recovery unlocks the vault, and the
 * window must keep showing the new recovery code until the user opens the vault.
 */
export function ResetProvider({ children }: { children: ReactNode }) {
  const [reset, setReset] = useState<ResetStart | null>(null);
  const value = useMemo(
    () => ({
      reset,
      start: setReset,
      end: () => {
        setReset(null);
      },
    }),
    [reset],
  );
  return <ResetContext.Provider value={value}>{children}</ResetContext.Provider>;
}

export function useReset(): ResetContextValue {
  const value = useContext(ResetContext);
  if (value === null) throw new Error("useReset outside ResetProvider");
  return value;
}
