const LOOPBACK = new Set(["localhost", "127.0.0.1", "[::1]"]);

/** Checks and normalises a typed server address. */
export function normalizeServerUrl(typed: string): string {
  const text = typed.trim().replace(/\/+$/, "");
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    throw new Error("Server address must start with https://");
  }
  const ok = url.protocol === "https:" || (url.protocol === "http:" && LOOPBACK.has(url.hostname));
  if (!ok) throw new Error("Server address must start with https://");
  return text;
}
