import type { DecryptedItem } from "../records/types";
import { unlockedAccount, type AgentLookupDeps } from "./agent-identity";
import { allowedOrigin, sessionSites, SITE_NOT_ALLOWED } from "./agent-sites";
import { payloadObject } from "./agent-text";
import { fieldText, liveItems, webAddresses } from "./lookup";
import { displayHost, pageMatcher } from "./url-match";

const MAX_ACCOUNTS = 20;
const EMAIL = /^[^\s@]{1,64}@[^\s@]{1,253}\.[^\s@]{2,}$/;
const collator = new Intl.Collator();

export interface AccountContext {
  itemId: string;
  version: string;
  title: string;
  site: string;
  accountEmail: string;
  automationNotes: string;
}

/** Logins and API items an agent may act for, the kinds that hold account context. */
export function agentNoteKind(item: DecryptedItem): boolean {
  return item.overview.category === "login" || item.overview.category === "api";
}

/** What an agent may know about the accounts saved for a page: never their secrets. */
export async function agentReadContextHandler(
  engine: AgentLookupDeps,
  payload: unknown,
): Promise<{ account: string; accounts: AccountContext[] }> {
  const p = payloadObject(payload);
  const account = await unlockedAccount(engine);
  const origin = allowedOrigin(sessionSites(p.sites), p.url);
  // Sessions cover https websites only, even when they allow every one of them.
  if (!origin.startsWith("https:")) throw new Error(SITE_NOT_ALLOWED);
  const matches = pageMatcher(origin);
  const accounts: AccountContext[] = [];
  const items = (await liveItems(engine)).filter(agentNoteKind);
  items.sort((a, b) => collator.compare(a.overview.title, b.overview.title));
  for (const item of items) {
    const address = webAddresses(item).find(matches);
    if (address === undefined) continue;
    const username = fieldText(item, "username").trim();
    accounts.push({
      itemId: item.id,
      version: item.updatedAt,
      title: item.overview.title,
      site: displayHost(address) ?? "",
      accountEmail: EMAIL.test(username) ? username : "",
      automationNotes: fieldText(item, "automationNotes"),
    });
    if (accounts.length === MAX_ACCOUNTS) break;
  }
  return { account, accounts };
}
