import { useEffect } from "react";
import { useActivity } from "../vault/vault-context";

export const ACTIVITY_EVERY_MS = 20000;

/** Pointer and key presses restart the auto-lock timer, told at most every 20 seconds. */
export function useActivityPing(): void {
  const report = useActivity();
  useEffect(() => {
    let last = 0;
    const onActivity = () => {
      const now = Date.now();
      if (now - last < ACTIVITY_EVERY_MS) return;
      last = now;
      report();
    };
    window.addEventListener("pointerdown", onActivity, true);
    window.addEventListener("keydown", onActivity, true);
    return () => {
      window.removeEventListener("pointerdown", onActivity, true);
      window.removeEventListener("keydown", onActivity, true);
    };
  }, [report]);
}
