/**
 * Travel safety: with it on, the server leaves vaults not marked safe out of the vault list, and
 * each device forgets them at its next sync. Nothing is deleted on the server; switching it off,
 * which needs the master password, brings them back.
 */
import type { SharingHost } from "./host";
import { requireSyncing } from "./member-trust";
import { TRAVEL_NEEDS_PASSWORD, TRAVEL_OFF_DONE } from "./texts";

export async function travelStatus(host: SharingHost): Promise<{ enabled: boolean }> {
  await requireSyncing(host);
  const answer = await host.request("/v1/account/travel");
  return { enabled: answer.enabled === true };
}

/** Answers the text to show once the change is made (none for switching on). */
export async function setTravelMode(
  host: SharingHost,
  on: boolean,
  password?: string | null,
): Promise<string | null> {
  await requireSyncing(host);
  if (on) {
    await host.request("/v1/account/travel", "PUT", { enabled: true });
    await host.sync();
    return null;
  }
  if (typeof password !== "string" || password === "") throw new Error(TRAVEL_NEEDS_PASSWORD);
  const x = await host.loginExponent(password);
  await host.request("/v1/account/travel", "PUT", { enabled: false }, x);
  await host.sync();
  return TRAVEL_OFF_DONE;
}

export async function setVaultTravelSafe(
  host: SharingHost,
  vaultId: string,
  safe: boolean,
): Promise<void> {
  await requireSyncing(host);
  await host.request(`/v1/vaults/${encodeURIComponent(vaultId)}/travel`, "PUT", { safe });
  await host.sync();
}
