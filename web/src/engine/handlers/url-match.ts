/** Saved entries starting with "app:" name desktop applications, never web pages. */
export function isAppEntry(entry: string): boolean {
  return entry.slice(0, 4).toLowerCase() === "app:";
}

export function appEntryName(entry: string): string {
  return entry.slice(4).trim().toLowerCase();
}

function parse(address: string, addScheme: boolean): URL | null {
  const text = addScheme && !/^[a-z][a-z0-9+.-]*:\/\//i.test(address.trim()) ? "https://" + address.trim() : address.trim();
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:" ? url : null;
  } catch {
    return null;
  }
}

function bareHost(url: URL): string {
  return url.hostname.toLowerCase().replace(/^www\./, "").replace(/\.$/, "");
}

/** A saved https address is never offered to an http page. */
export function urlMatches(saved: string, page: string): boolean {
  if (isAppEntry(saved)) return false;
  const s = parse(saved, true);
  const p = parse(page, false);
  if (s === null || p === null) return false;
  if (s.protocol === "https:" && p.protocol === "http:") return false;
  return bareHost(s) === bareHost(p) && s.port === p.port;
}

export function displayHost(address: string, withPort = false): string | null {
  const url = parse(address, true);
  if (url === null) return null;
  return bareHost(url) + (withPort && url.port !== "" ? ":" + url.port : "");
}
