import { toBase64Url } from "../crypto/encoding";
import { SRP_GROUP_NAME } from "../crypto/srp-group";
import { srpVerifier } from "../crypto/srp-client";

export interface SrpRegistration {
  group: typeof SRP_GROUP_NAME;
  /** always the KDF salt of the same password */
  salt: string;
  /** base64url of g^x mod N */
  verifier: string;
}

export function srpRegistration(kdfSalt: string, x: bigint): SrpRegistration {
  return { group: SRP_GROUP_NAME, salt: kdfSalt, verifier: toBase64Url(srpVerifier(x)) };
}
