import type { Bytes } from "./bytes";
import { p256PublicFromPrivate } from "./primitives";

/** The SPKI public key that matches a PKCS#8 P-256 private key. */
export async function publicKeyFromPrivate(privateKey: Bytes): Promise<Bytes> {
  return p256PublicFromPrivate(privateKey);
}
