import { text } from "./lookup";

export type SessionSites = "all-https" | string[];

const MAX_SITES = 20;
const SITES_NEEDED = 'Give `sites` as a list of https websites, or "all-https"';
export const SITE_NOT_ALLOWED = "That website isn't one this session allows";

function httpsOrigin(entry: string): string | null {
  try {
    const url = new URL(entry);
    if (url.protocol !== "https:" || url.username !== "" || url.password !== "") return null;
    return url.origin;
  } catch {
    return null;
  }
}

/** The session's websites as origins, duplicates dropped. */
export function sessionSites(sites: unknown): SessionSites {
  if (sites === "all-https") return "all-https";
  if (!Array.isArray(sites) || sites.length === 0) throw new Error(SITES_NEEDED);
  if (sites.length > MAX_SITES) throw new Error("At most 20 websites per session");
  const origins: string[] = [];
  for (const entry of sites) {
    const origin = typeof entry === "string" ? httpsOrigin(entry) : null;
    if (origin === null)
      throw new Error(
        "Not an https website: " +
          (typeof entry === "string" ? entry : String(entry)).slice(0, 100),
      );
    if (!origins.includes(origin)) origins.push(origin);
  }
  return origins;
}

/** The origin of a page the session may act on. */
export function allowedOrigin(sites: SessionSites, page: unknown): string {
  let url: URL;
  try {
    url = new URL(text(page));
  } catch {
    throw new Error(SITE_NOT_ALLOWED);
  }
  const web = url.protocol === "https:" || url.protocol === "http:";
  if (!web || url.username !== "" || url.password !== "") throw new Error(SITE_NOT_ALLOWED);
  if (sites !== "all-https" && !sites.includes(url.origin)) throw new Error(SITE_NOT_ALLOWED);
  return url.origin;
}

/** The https origin of a saved address when the session allows it, else null. */
export function savedOriginAllowed(sites: SessionSites, saved: string): string | null {
  const withScheme = /^[a-z][a-z0-9+.-]*:\/\//i.test(saved.trim())
    ? saved.trim()
    : "https://" + saved.trim();
  const origin = httpsOrigin(withScheme);
  if (origin === null) return null;
  return sites === "all-https" || sites.includes(origin) ? origin : null;
}
