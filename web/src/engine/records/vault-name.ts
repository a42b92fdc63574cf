import { concatBytes } from "../crypto/bytes";
import { fromBase64Url, fromUtf8, toBase64Url, utf8 } from "../crypto/encoding";
import { openSymmetric, sealSymmetric, type SymmetricKey } from "../crypto/envelope";
import { labels } from "../crypto/labels";

const ENTRY_LENGTH = 16;
const COUNTER_LIMIT = 2 ** 53;

export interface VaultNameRecord {
  name: string;
  /** member entries (base64url), sorted and de-duplicated */
  members: string[];
  counter: number;
}

function validCounter(counter: unknown): counter is number {
  return (
    typeof counter === "number" &&
    Number.isInteger(counter) &&
    counter >= 0 &&
    counter < COUNTER_LIMIT
  );
}

function manifestText(members: readonly string[]): string {
  const unique = [...new Set(members)].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const decoded = unique.map((entry) => {
    let bytes: Uint8Array;
    try {
      bytes = fromBase64Url(entry);
    } catch {
      throw new Error("bad member entry");
    }
    if (bytes.length !== ENTRY_LENGTH) throw new Error("bad member entry");
    return bytes;
  });
  return toBase64Url(concatBytes(...decoded));
}

/** Seals a vault's name with its member manifest; `members` absent writes no manifest. */
export async function sealVaultName(
  vaultKey: SymmetricKey,
  vaultId: string,
  record: { name: string; members?: readonly string[]; counter?: number },
): Promise<string> {
  const counter = record.counter ?? 0;
  if (!validCounter(counter)) throw new Error("bad member manifest counter");
  const json: Record<string, unknown> = { name: record.name };
  if (record.members !== undefined) json.m = manifestText(record.members);
  if (counter !== 0) json.c = counter;
  return toBase64Url(
    await sealSymmetric(vaultKey, utf8(JSON.stringify(json)), labels.vaultName(vaultId)),
  );
}

export async function openVaultName(
  vaultKey: SymmetricKey,
  vaultId: string,
  encName: string,
): Promise<VaultNameRecord> {
  const plain = await openSymmetric(vaultKey, fromBase64Url(encName), labels.vaultName(vaultId));
  const parsed: unknown = JSON.parse(fromUtf8(plain));
  if (typeof parsed !== "object" || parsed === null) throw new Error("bad vault name");
  const { name, m, c } = parsed as Record<string, unknown>;
  if (typeof name !== "string") throw new Error("bad vault name");
  if (m === undefined) return { name, members: [], counter: 0 };
  const counter = c ?? 0;
  if (typeof m !== "string" || !validCounter(counter)) throw new Error("bad member manifest");
  let bytes: Uint8Array;
  try {
    bytes = fromBase64Url(m);
  } catch {
    throw new Error("bad member manifest");
  }
  if (bytes.length % ENTRY_LENGTH !== 0) throw new Error("bad member manifest");
  const members: string[] = [];
  for (let offset = 0; offset < bytes.length; offset += ENTRY_LENGTH) {
    members.push(toBase64Url(bytes.subarray(offset, offset + ENTRY_LENGTH)));
  }
  return { name, members, counter };
}
