import { openVaultName, type VaultNameRecord } from "../engine/records/vault-name";
import type { SharingHost } from "./host";
import { memberContext, noteManifest, ownEntryOf, ownKeys } from "./member-trust";
import { UNKNOWN_VAULT } from "./texts";

export type PinSource = "manifest" | "local" | "none" | "invalid";

/** The device's view of one vault's membership. */
export interface MemberPins {
  source: PinSource;
  entries: string[];
  name: string;
  counter: number;
  self: string;
  manager: boolean;
  encName: string;
  replayed: boolean;
  forked: boolean;
}

export async function memberPins(host: SharingHost, vaultId: string): Promise<MemberPins> {
  const ctx = await memberContext(host, vaultId);
  if (ctx.key === null || ctx.encName === null) throw new Error(UNKNOWN_VAULT);
  const self = await ownEntryOf(await ownKeys(host));
  const c0 = ctx.mark !== null && ctx.mark.lv === ctx.keyVersion ? ctx.mark.lc : 0;
  const base = { self, manager: ctx.manager, encName: ctx.encName, replayed: false, forked: false };
  let record: VaultNameRecord;
  try {
    record = await openVaultName(ctx.key, vaultId, ctx.encName);
  } catch {
    return { ...base, source: "invalid", entries: [], name: "Vault", counter: c0 };
  }
  const local = ctx.localPins ?? [];
  if (record.members.length > 0) {
    const standing = await noteManifest(
      host,
      vaultId,
      ctx.keyVersion,
      record.counter,
      record.members,
    );
    if (standing === "current")
      return {
        ...base,
        source: "manifest",
        entries: record.members,
        name: record.name,
        counter: record.counter,
      };
    return {
      ...base,
      source: "local",
      entries: local,
      name: record.name,
      counter: c0,
      replayed: true,
      forked: standing === "fork",
    };
  }
  return {
    ...base,
    source: local.length > 0 ? "local" : "none",
    entries: local,
    name: record.name,
    counter: c0,
  };
}
