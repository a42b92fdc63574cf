import { cleanApprovedOrigins, type Settings } from "../store/settings";
import type { Announce, Exclusive, Stores } from "./capabilities";

/** Merges a change over the current settings, stores the whole result and announces it. */
export async function setSettings(
  engine: Stores & Exclusive & Announce,
  change: Partial<Settings>,
): Promise<Settings> {
  const clean = { ...change };
  if ("signupApprovedOrigins" in change)
    clean.signupApprovedOrigins = cleanApprovedOrigins(change.signupApprovedOrigins);
  const next = await engine.exclusive(async () => {
    const merged = { ...(await engine.getSettings()), ...clean };
    await engine.local.set("settings", merged);
    return merged;
  });
  engine.emit();
  return next;
}
