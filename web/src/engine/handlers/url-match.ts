/** Saved entries starting with "app:" name desktop applications, never web pages. */
export function isAppEntry(entry: string): boolean {
  return entry.slice(0, 4).toLowerCase() === "app:";
}

export function appEntryName(entry: string): string {
  return entry.slice(4).trim().toLowerCase();
}

function parse(address: string, addScheme: boolean): URL | null {
  const text =
    addScheme && !/^[a-z][a-z0-9+.-]*:\/\//i.test(address.trim())
      ? "https://" + address.trim()
      : address.trim();
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:" ? url : null;
  } catch {
    return null;
  }
}

function bareHost(url: URL): string {
  return url.hostname
    .toLowerCase()
    .replace(/^www\./, "")
    .replace(/\.$/, "");
}

interface Place {
  https: boolean;
  host: string;
  port: string;
}

function place(url: URL | null): Place | null {
  return url === null
    ? null
    : { https: url.protocol === "https:", host: bareHost(url), port: url.port };
}

// Saved addresses repeat across every search; parsing them once keeps a search over a large vault fast.
const savedPlaces = new Map<string, Place | null>();
const MAX_REMEMBERED = 100000;

function savedPlace(saved: string): Place | null {
  let known = savedPlaces.get(saved);
  if (known === undefined) {
    known = isAppEntry(saved) ? null : place(parse(saved, true));
    if (savedPlaces.size >= MAX_REMEMBERED) savedPlaces.clear();
    savedPlaces.set(saved, known);
  }
  return known;
}

/** A saved address's host as `displayHost` gives it, parsed once; null for an app entry. */
export function savedHost(saved: string): string | null {
  return savedPlace(saved)?.host ?? null;
}

/** Matches saved addresses against one page address, parsed once. */
export function pageMatcher(page: string): (saved: string) => boolean {
  const p = place(parse(page, false));
  return (saved) => {
    const s = savedPlace(saved);
    if (s === null || p === null) return false;
    // A saved https address is never offered to an http page.
    if (s.https && !p.https) return false;
    return s.host === p.host && s.port === p.port;
  };
}

export function urlMatches(saved: string, page: string): boolean {
  return pageMatcher(page)(saved);
}

export function displayHost(address: string, withPort = false): string | null {
  const url = parse(address, true);
  if (url === null) return null;
  return bareHost(url) + (withPort && url.port !== "" ? ":" + url.port : "");
}
