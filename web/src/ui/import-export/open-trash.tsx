import { createContext, useContext, type ReactNode } from "react";

const OpenTrash = createContext<(() => void) | null>(null);

/** Lets the settings screen send the window to the Trash without knowing the frame. */
export function OpenTrashProvider({ open, children }: { open: () => void; children: ReactNode }) {
  return <OpenTrash.Provider value={open}>{children}</OpenTrash.Provider>;
}

export function useOpenTrash(): (() => void) | null {
  return useContext(OpenTrash);
}
