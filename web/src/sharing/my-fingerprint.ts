import { keyFingerprint } from "../engine/crypto/fingerprint";
import type { SharingHost } from "./host";
import { ownKeys, requireSyncing } from "./member-trust";

/** What this user reads out to someone who wants to share with them. */
export async function myFingerprint(host: SharingHost): Promise<string> {
  await requireSyncing(host);
  return keyFingerprint((await ownKeys(host)).publicKey);
}
