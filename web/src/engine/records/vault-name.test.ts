import { describe, expect, it } from "vitest";
import { fromBase64Url, fromUtf8, toBase64Url, utf8 } from "../crypto/encoding";
import { openSymmetric, sealSymmetric } from "../crypto/envelope";
import { randomBytes } from "../crypto/primitives";
import { openVaultName, sealVaultName } from "./vault-name";

const vaultKey = randomBytes(32);
const vaultId = "6a1f0c4e-3b2d-4e5f-8a9b-0c1d2e3f4a5b";
const label = `obelin/vaultname/v1|${vaultId}`;
const entry = () => toBase64Url(randomBytes(16));

async function rawJson(encName: string): Promise<unknown> {
  return JSON.parse(fromUtf8(await openSymmetric(vaultKey, fromBase64Url(encName), label)));
}

async function sealJson(json: unknown): Promise<string> {
  return toBase64Url(await sealSymmetric(vaultKey, utf8(JSON.stringify(json)), label));
}

describe("vault name record", () => {
  it("round-trips the name with a sorted, de-duplicated manifest and its counter", async () => {
    const [a, b, c] = [entry(), entry(), entry()] as [string, string, string];
    const encName = await sealVaultName(vaultKey, vaultId, {
      name: "Family",
      members: [c, a, b, a],
      counter: 3,
    });
    const sorted = [a, b, c].sort((x, y) => (x < y ? -1 : 1));
    expect(await openVaultName(vaultKey, vaultId, encName)).toEqual({
      name: "Family",
      members: sorted,
      counter: 3,
    });
    expect(await rawJson(encName)).toEqual({
      name: "Family",
      m: toBase64Url(Uint8Array.from(sorted.flatMap((e) => [...fromBase64Url(e)]))),
      c: 3,
    });
  });

  it("writes no counter when it is 0, and reads a record without m as no members and counter 0", async () => {
    const withManifest = await sealVaultName(vaultKey, vaultId, { name: "A", members: [entry()] });
    expect(await rawJson(withManifest)).not.toHaveProperty("c");
    const bare = await sealVaultName(vaultKey, vaultId, { name: "B" });
    expect(await rawJson(bare)).toEqual({ name: "B" });
    expect(await openVaultName(vaultKey, vaultId, await sealJson({ name: "B", c: 9 }))).toEqual({
      name: "B",
      members: [],
      counter: 0,
    });
  });

  it.each([
    ["m not text", { name: "x", m: 5 }],
    ["a manifest not a multiple of 16 bytes", { name: "x", m: toBase64Url(randomBytes(20)) }],
    ["a negative counter", { name: "x", m: "", c: -1 }],
    ["a fractional counter", { name: "x", m: "", c: 1.5 }],
    ["a counter of 2^53", { name: "x", m: "", c: 2 ** 53 }],
  ])("reads %s as a bad member manifest", async (_name, json) => {
    await expect(openVaultName(vaultKey, vaultId, await sealJson(json))).rejects.toThrow(
      "bad member manifest",
    );
  });

  it.each([
    [
      "an entry of 15 bytes",
      { name: "x", members: [toBase64Url(randomBytes(15))] },
      "bad member entry",
    ],
    ["a negative counter", { name: "x", members: [], counter: -1 }, "bad member manifest counter"],
    [
      "a counter of 2^53",
      { name: "x", members: [], counter: 2 ** 53 },
      "bad member manifest counter",
    ],
  ])("refuses to write %s", async (_name, record, text) => {
    await expect(sealVaultName(vaultKey, vaultId, record)).rejects.toThrow(text);
  });

  it("does not open a name record copied to another vault", async () => {
    const encName = await sealVaultName(vaultKey, vaultId, { name: "A" });
    await expect(
      openVaultName(vaultKey, "7c9e6679-7425-40de-944b-e07fc1f90ae7", encName),
    ).rejects.toThrow("decryption failed");
  });
});
