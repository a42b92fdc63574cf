import { toBase64Url } from "../crypto/encoding";
import { randomBytes } from "../crypto/primitives";

/** 32 random bytes as 43 base64url characters. */
export function generateApiKey(): string {
  return toBase64Url(randomBytes(32));
}
