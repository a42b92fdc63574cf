/**
 * Member manifest writes: compare-and-swap on the vault's name record, so two managers changing
 * members or the name at once can't overwrite each other; the loser re-reads and tries again.
 */
import { sealVaultName } from "../engine/records/vault-name";
import { VerificationFailure } from "./failures";
import type { SharingHost } from "./host";
import { memberPins, type MemberPins } from "./member-pins";
import { contactKey, entryOf, memberContext, noteManifest, noteMemberIds } from "./member-trust";
import { fetchRotationPlan, type RotationPlan } from "./rotation-plan";
import {
  KEY_CHANGED_RETRY,
  MEMBERS_KEEP_CHANGING,
  MEMBERS_UNVERIFIABLE,
  TOO_MANY_MEMBERS,
  UNKNOWN_VAULT,
} from "./texts";

const ATTEMPTS = 5;
const NAME_RECORD_LIMIT = 4096;

export interface ManifestChange {
  name?: string;
  add?: readonly string[];
  remove?: readonly string[];
  removeAccountId?: string;
  /** entry to accountId pairs to remember for the entries that end up in the set */
  known?: ReadonlyMap<string, string>;
  plan?: RotationPlan;
}

async function confirmedEntries(host: SharingHost, plan: RotationPlan): Promise<string[]> {
  const people = [
    ...plan.members,
    ...plan.invites.map((i) => ({ accountId: i.recipientId, publicKey: i.publicKey })),
  ];
  const out: string[] = [];
  for (const p of people) {
    if (p.publicKey !== "" && (await contactKey(host, p.accountId)) === p.publicKey)
      out.push(await entryOf(p.accountId, p.publicKey));
  }
  return out;
}

export async function updateManifest(
  host: SharingHost,
  vaultId: string,
  change: ManifestChange = {},
): Promise<MemberPins> {
  let plan = change.plan;
  for (let attempt = 0; attempt < ATTEMPTS; attempt++) {
    const pins = await memberPins(host, vaultId);
    if (pins.source === "invalid") {
      if (attempt === 0) throw new VerificationFailure(MEMBERS_UNVERIFIABLE);
      throw new Error(KEY_CHANGED_RETRY);
    }
    const entries = new Set(pins.entries);
    if (pins.source === "none") {
      plan ??= await fetchRotationPlan(host, vaultId);
      for (const entry of await confirmedEntries(host, plan)) entries.add(entry);
    }
    for (const entry of change.add ?? []) entries.add(entry);
    const ctx = await memberContext(host, vaultId);
    const removed = new Set(change.remove ?? []);
    if (change.removeAccountId !== undefined) {
      for (const [entry, accountId] of Object.entries(ctx.ids))
        if (accountId === change.removeAccountId) removed.add(entry);
    }
    for (const entry of removed) if (entry !== pins.self) entries.delete(entry);
    entries.add(pins.self);
    const name = change.name ?? pins.name;
    const sorted = [...entries].sort();
    const unchanged =
      sorted.length === pins.entries.length &&
      pins.entries.every((e) => entries.has(e)) &&
      name === pins.name;
    if (pins.source === "manifest" && unchanged) return pins;

    if (ctx.key === null) throw new Error(UNKNOWN_VAULT);
    const counter = pins.counter + 1;
    const encName = await sealVaultName(ctx.key, vaultId, { name, members: sorted, counter });
    if (encName.length > NAME_RECORD_LIMIT) throw new Error(TOO_MANY_MEMBERS);
    if (await host.setVaultName(vaultId, encName, pins.encName)) {
      await noteManifest(host, vaultId, ctx.keyVersion, counter, sorted);
      const pairs = [...(change.known ?? [])].filter(([entry]) => entries.has(entry));
      await noteMemberIds(host, vaultId, pairs);
      return {
        ...pins,
        source: "manifest",
        entries: sorted,
        name,
        counter,
        encName,
        replayed: false,
        forked: false,
      };
    }
  }
  throw new Error(MEMBERS_KEEP_CHANGING);
}

/** Makes sure a managed vault carries a manifest; others are taken as they are. */
export async function ensureManifest(
  host: SharingHost,
  vaultId: string,
  plan?: RotationPlan,
): Promise<MemberPins> {
  const pins = await memberPins(host, vaultId);
  if (pins.source === "invalid") throw new VerificationFailure(MEMBERS_UNVERIFIABLE);
  if (pins.source === "manifest" || !pins.manager) return pins;
  const written = await updateManifest(host, vaultId, plan === undefined ? {} : { plan });
  return { ...written, forked: pins.forked };
}
