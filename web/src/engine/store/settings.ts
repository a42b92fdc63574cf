export interface Settings {
  autoLockMinutes: number;
  clearClipboard: boolean;
  oneShotClipboard: boolean;
  signInAfterFill: boolean;
  signupApprovedOrigins: string[];
  theme: string;
  checkExposedPasswords: boolean;
  checkBreachedSites: boolean;
}

export const DEFAULT_SETTINGS: Settings = {
  autoLockMinutes: 10,
  clearClipboard: true,
  oneShotClipboard: false,
  signInAfterFill: true,
  signupApprovedOrigins: [],
  theme: "system",
  checkExposedPasswords: false,
  checkBreachedSites: false,
};

const MAX_ORIGINS = 100;

/** "*" or the origin of an https address without user name or password; duplicates dropped. */
export function cleanApprovedOrigins(entries: unknown): string[] {
  if (!Array.isArray(entries) || entries.length > MAX_ORIGINS)
    throw new Error("Enter up to 100 HTTPS websites");
  const out: string[] = [];
  for (const entry of entries) {
    const origin = entry === "*" ? "*" : httpsOrigin(entry);
    if (origin === null) throw new Error("Use an HTTPS website address");
    if (!out.includes(origin)) out.push(origin);
  }
  return out;
}

function httpsOrigin(entry: unknown): string | null {
  if (typeof entry !== "string") return null;
  try {
    const url = new URL(entry.trim());
    if (url.protocol !== "https:" || url.username !== "" || url.password !== "") return null;
    return url.origin;
  } catch {
    return null;
  }
}

/** Stored settings over the defaults, so new settings appear with their default. */
export function mergeSettings(stored: unknown): Settings {
  const base = { ...DEFAULT_SETTINGS };
  if (typeof stored !== "object" || stored === null) return base;
  return { ...base, ...(stored as Partial<Settings>) };
}
