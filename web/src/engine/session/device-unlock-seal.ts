import { type Bytes, wipe } from "../crypto/bytes";
import { fromBase64Url, fromUtf8, toBase64Url, utf8 } from "../crypto/encoding";
import { openSymmetric, sealSymmetric } from "../crypto/envelope";
import { hkdfSha256, randomBytes } from "../crypto/primitives";

export const BUNDLE_LIFETIME_MS = 1209600000;
const CLOCK_SLACK_MS = 300000;

export interface DeviceUnlockBundle {
  v: 1;
  accountId: string;
  privateKey: string;
  symKey: string;
  x: string;
  kdfSalt: string;
  sealedAt: number;
  expiresAt: number;
}

export type OpenFailure = "decrypt" | "account" | "password-changed" | "clock" | "expired";

export class DeviceUnlockError extends Error {
  constructor(
    readonly code: OpenFailure,
    message: string,
  ) {
    super(message);
  }
}

/** Binds every key and envelope to one account and one credential. */
export function contextLabel(accountId: string, credentialId: string): string {
  if (
    accountId === "" ||
    credentialId === "" ||
    accountId.includes("|") ||
    credentialId.includes("|")
  ) {
    throw new Error("Invalid device unlock context");
  }
  return `obelin/device-unlock/v1|${accountId}|${credentialId}`;
}

const empty = new Uint8Array(0);

export async function prfKey(prfOutput: Bytes, label: string): Promise<Bytes> {
  if (prfOutput.length !== 32) throw new Error("The authenticator returned an unexpected secret");
  return hkdfSha256(prfOutput, empty, utf8(label + "|prf-key"), 32);
}

export async function keysetKey(symKey: Bytes, label: string): Promise<Bytes> {
  if (symKey.length !== 32) throw new Error("Invalid keyset key");
  return hkdfSha256(symKey, empty, utf8(label + "|keyset-key"), 32);
}

export interface SealedParts {
  wrappedByDevice: string;
  wrappedByKeyset: string;
}

/** A fresh device key, wrapped both for the authenticator and for the unlocked keyset. */
export async function newDeviceKey(
  prfOutput: Bytes,
  symKey: Bytes,
  label: string,
): Promise<{ dk: Bytes; parts: SealedParts }> {
  const dk = randomBytes(32);
  const byDevice = await sealSymmetric(await prfKey(prfOutput, label), dk, label + "|dk-device");
  const byKeyset = await sealSymmetric(await keysetKey(symKey, label), dk, label + "|dk-keyset");
  return {
    dk,
    parts: { wrappedByDevice: toBase64Url(byDevice), wrappedByKeyset: toBase64Url(byKeyset) },
  };
}

export async function deviceKeyFromKeyset(
  symKey: Bytes,
  wrappedByKeyset: string,
  label: string,
): Promise<Bytes> {
  return openSymmetric(
    await keysetKey(symKey, label),
    fromBase64Url(wrappedByKeyset),
    label + "|dk-keyset",
  );
}

export async function sealBundle(
  dk: Bytes,
  bundle: DeviceUnlockBundle,
  label: string,
): Promise<string> {
  return toBase64Url(await sealSymmetric(dk, utf8(JSON.stringify(bundle)), label));
}

/** Opens the bundle with the authenticator's secret and checks it still applies. */
export async function openBundle(
  prfOutput: Bytes,
  record: { wrappedByDevice: string; bundle: string },
  label: string,
  expect: { accountId: string; kdfSalt: string; now: number },
): Promise<DeviceUnlockBundle> {
  let bundle: Omit<DeviceUnlockBundle, "v"> & { v: unknown };
  try {
    const dk = await openSymmetric(
      await prfKey(prfOutput, label),
      fromBase64Url(record.wrappedByDevice),
      label + "|dk-device",
    );
    const plain = await openSymmetric(dk, fromBase64Url(record.bundle), label);
    wipe(dk);
    bundle = JSON.parse(fromUtf8(plain)) as Omit<DeviceUnlockBundle, "v"> & { v: unknown };
  } catch {
    throw new DeviceUnlockError("decrypt", "Your device couldn't open Obelin");
  }
  if (bundle.v !== 1 || bundle.accountId !== expect.accountId)
    throw new DeviceUnlockError("account", "This device unlock belongs to another account");
  if (bundle.kdfSalt !== expect.kdfSalt)
    throw new DeviceUnlockError("password-changed", "Your master password changed");
  if (expect.now + CLOCK_SLACK_MS < bundle.sealedAt)
    throw new DeviceUnlockError("clock", "This device's clock looks wrong");
  if (!(expect.now < bundle.expiresAt))
    throw new DeviceUnlockError(
      "expired",
      "Enter your master password to keep unlocking with your device",
    );
  return bundle as DeviceUnlockBundle;
}
