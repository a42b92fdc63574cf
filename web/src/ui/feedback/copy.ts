import { useCallback } from "react";
import { useVaultState } from "../vault/vault-context";
import { useNotify } from "./notices";

export const CLEAR_AFTER_MS = 90000;

/** How a value reaches the clipboard; the desktop program may put a native writer in place. */
export interface ClipboardWriter {
  write(value: string, clearAfterMs: number | null): Promise<void>;
}

let pendingClear: ReturnType<typeof setTimeout> | undefined;

/** The web clipboard: clears by writing an empty text, unless another copy came since. */
export const webClipboard: ClipboardWriter = {
  async write(value, clearAfterMs) {
    await navigator.clipboard.writeText(value);
    clearTimeout(pendingClear);
    pendingClear = undefined;
    if (clearAfterMs !== null) {
      pendingClear = setTimeout(() => {
        pendingClear = undefined;
        navigator.clipboard.writeText("").catch(() => undefined);
      }, clearAfterMs);
    }
  },
};

let writer: ClipboardWriter = webClipboard;

export function setClipboardWriter(next: ClipboardWriter): void {
  writer = next;
}

/** The notice after a copy: the label, then whether the clipboard clears itself. */
export function copiedText(label: string | undefined, clears: boolean): string {
  const name = label === undefined || label === "" ? "Copied" : `${label} copied`;
  return clears ? `${name} · clears in 90s` : name;
}

export const COPY_FAILED = "Couldn't copy to the clipboard";

/** Copies a value, asks for the clipboard to be cleared after 90 s (setting `clearClipboard`), and says so. */
export function useCopy(): (value: string, label?: string) => Promise<void> {
  const notify = useNotify();
  const state = useVaultState();
  const clears = state?.settings.clearClipboard ?? true;
  return useCallback(
    async (value: string, label?: string) => {
      try {
        await writer.write(value, clears ? CLEAR_AFTER_MS : null);
        notify(copiedText(label, clears), "success");
      } catch {
        notify(COPY_FAILED, "danger");
      }
    },
    [notify, clears],
  );
}
