import { RetryableFailure, VerificationFailure } from "./failures";
import type { SharingHost } from "./host";
import { updateManifest } from "./manifest-update";
import { requireSyncing } from "./member-trust";
import { fetchRotationPlan, type RotationPlan } from "./rotation-plan";
import { rotateKey, type Progress } from "./rotation";
import { REMOVED_BUT } from "./texts";

const TRIES = 3;

/** Someone changed the vault meanwhile: sync and try again, at most three times. */
export async function rotateVaultKey(
  host: SharingHost,
  vaultId: string,
  progress?: Progress,
): Promise<number> {
  await requireSyncing(host);
  for (let attempt = 1; ; attempt++) {
    await host.sync();
    try {
      return await rotateKey(host, vaultId, undefined, progress);
    } catch (e) {
      if (!(e instanceof RetryableFailure) || attempt >= TRIES) throw e;
    }
  }
}

const lowerFirst = (text: string) => text.charAt(0).toLowerCase() + text.slice(1);

/**
 * Removes a member with a rotation, so items saved afterwards are out of their reach. When the key
 * can't be rotated they are still removed; a failed verification is then reported with it.
 */
export async function removeMember(
  host: SharingHost,
  vaultId: string,
  accountId: string,
  progress?: Progress,
): Promise<void> {
  await requireSyncing(host);
  let verification: VerificationFailure | null = null;
  for (let attempt = 1; attempt <= TRIES; attempt++) {
    await host.sync();
    try {
      await rotateKey(host, vaultId, accountId, progress);
      await host.sync();
      return;
    } catch (e) {
      if (e instanceof VerificationFailure) {
        verification = e;
        break;
      }
      if (!(e instanceof RetryableFailure)) throw e;
    }
  }
  let plan: RotationPlan | undefined;
  try {
    plan = await fetchRotationPlan(host, vaultId);
  } catch {
    plan = undefined;
  }
  await host.request(
    `/v1/vaults/${encodeURIComponent(vaultId)}/members/${encodeURIComponent(accountId)}`,
    "DELETE",
    {},
  );
  try {
    await updateManifest(
      host,
      vaultId,
      plan === undefined ? { removeAccountId: accountId } : { removeAccountId: accountId, plan },
    );
  } catch {
    // They are out on the server; the next manifest write drops their entry.
  }
  await host.sync();
  if (verification !== null) throw new Error(REMOVED_BUT + lowerFirst(verification.message));
}
