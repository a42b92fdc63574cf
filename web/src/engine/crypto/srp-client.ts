import { bigIntToBytes, bytesToBigInt, mod, modPow } from "./bigint";
import { type Bytes, concatBytes } from "./bytes";
import { utf8 } from "./encoding";
import { randomBytes, sha256 } from "./primitives";
import { pad, SRP_G, SRP_N } from "./srp-group";

export interface SrpClientStart {
  a: bigint;
  /** g^a mod N, minimal bytes */
  A: Bytes;
}

export interface SrpProofInput {
  a: bigint;
  x: bigint;
  A: Bytes;
  B: Bytes;
  /** the accountId, never the e-mail */
  identity: string;
  salt: Bytes;
}

export interface SrpProof {
  K: Bytes;
  M1: Bytes;
  M2: Bytes;
}

function hash(...parts: Uint8Array[]): Promise<Bytes> {
  return sha256(concatBytes(...parts));
}

export function srpClientStart(): SrpClientStart {
  const a = mod(bytesToBigInt(randomBytes(32)), SRP_N - 1n) + 1n;
  return { a, A: bigIntToBytes(modPow(SRP_G, a, SRP_N)) };
}

/** v = g^x mod N, minimal bytes. */
export function srpVerifier(x: bigint): Bytes {
  return bigIntToBytes(modPow(SRP_G, x, SRP_N));
}

export async function srpClientProof(input: SrpProofInput): Promise<SrpProof> {
  const B = bytesToBigInt(input.B);
  if (mod(B, SRP_N) === 0n) throw new Error("bad server B");
  const A = bytesToBigInt(input.A);
  const k = bytesToBigInt(await hash(pad(SRP_N), pad(SRP_G)));
  const u = bytesToBigInt(await hash(pad(A), pad(B)));
  const base = mod(mod(B - k * modPow(SRP_G, input.x, SRP_N), SRP_N) + 4n * SRP_N, SRP_N);
  const S = modPow(base, input.a + u * input.x, SRP_N);
  const K = await hash(pad(S));
  const hN = await hash(pad(SRP_N));
  const hG = await hash(Uint8Array.of(Number(SRP_G)));
  const hNxorG = hN.map((byte, i) => byte ^ (hG[i] ?? 0));
  const M1 = await hash(hNxorG, await hash(utf8(input.identity)), input.salt, pad(A), pad(B), K);
  const M2 = await hash(pad(A), M1, K);
  return { K, M1, M2 };
}

/** The unlocked session keeps x as lower-case hexadecimal without leading zeros. */
export function srpXToHex(x: bigint): string {
  return x.toString(16);
}

export function srpXFromHex(hex: string): bigint {
  if (!/^[0-9a-f]+$/.test(hex)) throw new Error("bad SRP value");
  return BigInt("0x" + hex);
}
