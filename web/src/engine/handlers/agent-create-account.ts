import { generatePassword } from "../generators/generate-password";
import { DEFAULT_RANDOM } from "../generators/settings";
import { saveItem } from "../items/item-ops";
import { defaultVault } from "../items/vault-ops";
import type { DecryptedItem } from "../records/types";
import { unlockedAccount } from "./agent-identity";
import { committed, type AgentWriteDeps, type SessionCommit } from "./agent-session-ops";
import { allowedOrigin, sessionSites } from "./agent-sites";
import { payloadObject } from "./agent-text";
import { fieldText, liveItems, matchesPage } from "./lookup";
import { displayHost } from "./url-match";

const SIGNUP_FIELDS = [
  "firstName",
  "lastName",
  "email",
  "phone",
  "company",
  "jobTitle",
  "address",
  "city",
  "state",
  "postalCode",
  "country",
  "birthDate",
];

export interface CreatedAccount {
  account: string;
  itemId: string;
  title: string;
  origin: string;
  host: string;
  username: string;
  password: string;
  identity: Record<string, string>;
}

function localDate(ms: number): string {
  const d = new Date(ms);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

function signupValues(identity: DecryptedItem): Record<string, string> {
  const out: Record<string, string> = {};
  for (const key of SIGNUP_FIELDS) {
    const value = fieldText(identity, key).trim();
    if (value !== "") out[key] = value;
  }
  return out;
}

/** Saves a new login for a sign-up an approved session asked for, with a fresh password. */
export async function agentCreateAccountHandler(
  engine: AgentWriteDeps,
  session: SessionCommit,
  payload: unknown,
): Promise<CreatedAccount> {
  const p = payloadObject(payload);
  const account = await unlockedAccount(engine);
  const origin = allowedOrigin(sessionSites(p.sites), p.url);
  const items = await liveItems(engine);
  const identity = items.find(
    (item) => item.id === p.identityId && item.overview.category === "identity",
  );
  if (identity === undefined)
    throw new Error("The identity approved for this session isn't in the vault any more");
  if (!origin.startsWith("https:"))
    throw new Error("Account creation works only on https websites");
  const host = displayHost(origin) ?? origin;
  const email = fieldText(identity, "email").trim();
  if (email === "")
    throw new Error(
      "That identity has no email address, so Obelin can't use it to create an account",
    );
  const taken = items.some(
    (item) =>
      item.overview.category === "login" &&
      fieldText(item, "username").trim().toLowerCase() === email.toLowerCase() &&
      matchesPage(item, origin),
  );
  if (taken)
    throw new Error(
      `Obelin already has a login for ${host} with this identity's email. A session approval never replaces or duplicates it: ask the user.`,
    );
  const vault = await defaultVault(engine);
  if (vault === null) throw new Error("No vault you can save to");
  const password = generatePassword(DEFAULT_RANDOM);
  const saved = await committed(session, p.opId, account, () =>
    saveItem(engine, {
      vaultId: vault.id,
      overview: { category: "login", title: host, urls: [origin] },
      details: {
        fields: {
          username: email,
          password,
          automationNotes: `Created by an AI agent with the "${identity.overview.title}" identity on ${localDate(engine.now())}.`,
        },
      },
    }),
  );
  return {
    account,
    itemId: saved.id,
    title: saved.overview.title,
    origin,
    host,
    username: email,
    password,
    identity: signupValues(identity),
  };
}
