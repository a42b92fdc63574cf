import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { loadVectors } from "../testing/testdata";
import { bigIntToBytes, bytesToBigInt, modPow } from "./bigint";
import { toHex } from "./encoding";
import { randomBytes } from "./primitives";
import { srpClientProof, srpClientStart, srpVerifier, srpXFromHex, srpXToHex } from "./srp-client";
import { SRP_N } from "./srp-group";

const groups = loadVectors("rfc5054_srp_groups.json") as {
  groups: Record<string, { N: string; g: number }>;
} | null;

// An independent server side written from the protocol description, with node's hash.
const H = (...parts: Uint8Array[]) => {
  const hash = createHash("sha256");
  for (const part of parts) hash.update(part);
  return new Uint8Array(hash.digest());
};
const PAD = (value: bigint) => {
  const hex = value.toString(16).padStart(512, "0");
  return Uint8Array.from(hex.match(/../g) ?? [], (byte) => parseInt(byte, 16));
};
const N = SRP_N;
const g = 2n;

function server(v: bigint) {
  const b = bytesToBigInt(randomBytes(32));
  const k = bytesToBigInt(H(PAD(N), PAD(g)));
  const B = (k * v + modPow(g, b, N)) % N;
  return { b, B };
}

describe("SRP-6a client", () => {
  it.skipIf(groups === null)("uses the 2048-bit group of RFC 5054", () => {
    expect(SRP_N.toString(16).toUpperCase()).toBe(groups?.groups["2048"]?.N);
  });

  it("agrees with a server holding the verifier, and proves it as the server expects", async () => {
    const x = bytesToBigInt(randomBytes(32)) % N;
    const v = bytesToBigInt(srpVerifier(x));
    expect(v).toBe(modPow(g, x, N));
    const { a, A } = srpClientStart();
    expect(a > 0n && a < N).toBe(true);
    expect(bytesToBigInt(A)).toBe(modPow(g, a, N));
    const { b, B } = server(v);
    const salt = randomBytes(16);
    const identity = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
    const proof = await srpClientProof({ a, x, A, B: bigIntToBytes(B), identity, salt });

    const Anum = bytesToBigInt(A);
    const u = bytesToBigInt(H(PAD(Anum), PAD(B)));
    const S = modPow((Anum * modPow(v, u, N)) % N, b, N);
    const K = H(PAD(S));
    const hNg = H(PAD(N)).map((byte, i) => byte ^ (H(Uint8Array.of(2))[i] ?? 0));
    const M1 = H(hNg, H(new TextEncoder().encode(identity)), salt, PAD(Anum), PAD(B), K);
    expect(toHex(proof.K)).toBe(toHex(K));
    expect(toHex(proof.M1)).toBe(toHex(M1));
    expect(toHex(proof.M2)).toBe(toHex(H(PAD(Anum), M1, K)));
  });

  it.each([
    ["zero", 0n],
    ["N", N],
    ["2N", 2n * N],
  ])("refuses B = %s", async (_name, B) => {
    const { a, A } = srpClientStart();
    await expect(
      srpClientProof({ a, x: 5n, A, B: bigIntToBytes(B), identity: "i", salt: new Uint8Array(16) }),
    ).rejects.toThrow("bad server B");
  });

  it("writes the verifier as minimal bytes and x as bare lower-case hex", () => {
    expect(srpVerifier(0n)).toEqual(Uint8Array.of(1));
    expect(srpVerifier(8n)).toEqual(Uint8Array.of(1, 0));
    expect(srpXToHex(0x0abcn)).toBe("abc");
    expect(srpXFromHex("abc")).toBe(0xabcn);
  });
});
