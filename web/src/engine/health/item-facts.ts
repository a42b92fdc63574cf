/** The parts of an item the health checks read. */
import { savedHost } from "../handlers/url-match";
import type { DecryptedItem } from "../records/types";

/** Not in the Trash and not archived. */
export function isLive(item: DecryptedItem): boolean {
  return !item.trashed && item.overview.archived !== true;
}

/** The item's password, or null when it has none. */
export function itemPassword(item: DecryptedItem): string | null {
  const password = item.details.fields.password;
  return typeof password === "string" && password !== "" ? password : null;
}

/** Host names of the item's web addresses (lower case, without "www."), each once. */
export function webHosts(item: DecryptedItem): string[] {
  const hosts: string[] = [];
  for (const entry of item.overview.urls ?? []) {
    if (typeof entry !== "string") continue;
    const host = savedHost(entry);
    if (host !== null && host !== "" && !hosts.includes(host)) hosts.push(host);
  }
  return hosts;
}

/**
 * The host and each parent domain down to its last two labels, longest first; none for an
 * address whose last label is a number (an IP address names no site).
 */
export function domainsOf(host: string): string[] {
  if (/^\d+$/.test(host.slice(host.lastIndexOf(".") + 1))) return [];
  const out: string[] = [];
  for (let at = 0; host.indexOf(".", at) >= 0; at = host.indexOf(".", at) + 1)
    out.push(at === 0 ? host : host.slice(at));
  return out;
}
