// Selected text from another application: cleaned, guessed at, and shown only masked.

export type CaptureKind = "secretKey" | "recoveryCodes";

export const NOTHING_USABLE =
  "Nothing usable was selected (empty, too long, or with control characters).";

const MAX_CHARS = 16384;
const INVISIBLE = /[\u200B-\u200F\u202A-\u202E\u2060-\u2069\uFEFF]/g;
const CONTROL_BUT_TAB_LF = /[^\P{Cc}\t\n]/u;
const CODE = /^[\p{L}\p{N}][\p{L}\p{N} -]{2,38}[\p{L}\p{N}]$/u;

function chars(text: string): string[] {
  return Array.from(text);
}

/** The selection as Obelin keeps it, or null when nothing usable is left. */
export function cleanCapturedText(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const text = value.replace(/\r\n?/g, "\n").replace(INVISIBLE, "").trim();
  if (text === "" || CONTROL_BUT_TAB_LF.test(text) || chars(text).length > MAX_CHARS) return null;
  return text;
}

/** Trimmed non-empty lines, or the whitespace-separated words of a single line. */
export function captureParts(text: string): string[] {
  const lines = text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
  return lines.length >= 2 ? lines : text.split(/\s+/).filter((part) => part !== "");
}

export function guessCaptureKind(text: string): CaptureKind {
  const parts = captureParts(text);
  const codes =
    parts.length >= 4 &&
    !text.includes("-----BEGIN") &&
    parts.every((part) => CODE.test(part) && !part.startsWith("-----"));
  return codes ? "recoveryCodes" : "secretKey";
}

/** The value as saved: recovery codes one per line, a key as selected. */
export function capturedValue(text: string, kind: CaptureKind): string {
  return kind === "recoveryCodes" ? captureParts(text).join("\n") : text;
}

/** Enough to recognise the selection without showing it. */
export function capturePreview(text: string, kind: CaptureKind): string {
  if (kind === "recoveryCodes") {
    const count = captureParts(text).length;
    return `${count} code${count === 1 ? "" : "s"}`;
  }
  const all = chars(text.replace(/\s+/g, " "));
  if (all.length <= 8) return "•".repeat(all.length);
  const bullets = "•".repeat(Math.min(12, all.length - 6));
  return `${all.slice(0, 4).join("")}${bullets}${all.slice(-2).join("")} (${all.length} characters)`;
}
