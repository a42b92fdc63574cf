import type { OpenedVaultKey } from "../records/vault-key-wrap";
import type { TrustRecord } from "../store/records";

/** What the trust rules need of an opened wrap: its version and the identity of its key. */
export interface WrapFacts {
  wrap: Pick<OpenedVaultKey, "keyVersion" | "origin" | "primary">;
  keyId: string;
}

const versionOf = (facts: WrapFacts) => facts.wrap.keyVersion ?? 1;

/** A wrap the device may use: never older than the highest seen, never another key under that version. */
export function usableWrap(record: TrustRecord | undefined, facts: WrapFacts): boolean {
  const hw = record?.hw ?? 0;
  if (facts.wrap.keyVersion === null && hw > 1) return false;
  const v = versionOf(facts);
  if (v === hw) return record?.kh === undefined || record.kh === facts.keyId;
  return v > hw;
}

/** A wrap that may replace the key the device holds. */
export function newerWrap(record: TrustRecord | undefined, facts: WrapFacts): boolean {
  const hw = record?.hw ?? 0;
  if (facts.wrap.keyVersion === null) return hw <= 1;
  return facts.wrap.keyVersion > hw;
}

/** Records the wrap in place. */
export function noteWrap(record: TrustRecord, facts: WrapFacts): void {
  const hw = record.hw ?? 0;
  const v = versionOf(facts);
  if (v > hw || (v === hw && record.kh === undefined)) {
    record.hw = v;
    record.kh = facts.keyId;
  }
  if (facts.wrap.origin !== "unknown") record.origin = facts.wrap.origin;
  if (facts.wrap.primary) record.primary = true;
}

export type ManifestStanding = "current" | "older" | "fork";

function sortedUnique(list: readonly string[]): string[] {
  return [...new Set(list)].sort();
}

export function manifestStanding(
  record: TrustRecord | undefined,
  kv: number,
  counter: number,
  members: readonly string[],
): ManifestStanding {
  if (typeof record?.lv !== "number" || typeof record.lc !== "number") return "current";
  if (kv > record.lv) return "current";
  if (kv < record.lv) return "older";
  if (counter > record.lc) return "current";
  if (counter < record.lc) return "older";
  if (record.pins === undefined) return "current";
  const a = sortedUnique(record.pins);
  const b = sortedUnique(members);
  return a.length === b.length && a.every((entry, i) => entry === b[i]) ? "current" : "fork";
}
