import { describe, expect, it } from "vitest";
import * as primitives from "./primitives";
import { runCryptoSelfTests, type CryptoPrimitives } from "./self-test";
import { SELF_TEST_FAILED, SelfTestGate } from "./self-test-gate";

const broken = (overrides: Partial<CryptoPrimitives>): CryptoPrimitives => ({
  ...primitives,
  ...overrides,
});

describe("crypto self-test", () => {
  it("passes on this platform", async () => {
    expect(await runCryptoSelfTests()).toEqual({ ok: true, failures: [] });
  });

  it.each<[string, Partial<CryptoPrimitives>]>([
    ["SHA-256", { sha256: () => Promise.resolve(new Uint8Array(32)) }],
    [
      "AES-256-GCM",
      { aesGcmDecrypt: (_k, _iv, ciphertext) => Promise.resolve(ciphertext.slice(0, 16)) },
    ],
    ["ECDH P-256", { p256SharedSecret: () => Promise.reject(new Error("no curve")) }],
    ["random source", { randomBytes: (n: number) => new Uint8Array(n) }],
  ])("names %s when that primitive misbehaves", async (name, overrides) => {
    const report = await runCryptoSelfTests(broken(overrides));
    expect(report.ok).toBe(false);
    expect(report.failures).toContain(name);
  });

  it("makes unlocking refuse when a check fails, and allows it when all pass", async () => {
    const failing = new SelfTestGate(() =>
      runCryptoSelfTests(broken({ hkdfSha256: () => Promise.resolve(new Uint8Array(42)) })),
    );
    await expect(failing.assertPassed()).rejects.toThrow(SELF_TEST_FAILED);
    const crashing = new SelfTestGate(() => Promise.reject(new Error("boom")));
    await expect(crashing.assertPassed()).rejects.toThrow(SELF_TEST_FAILED);
    await expect(
      new SelfTestGate(() => runCryptoSelfTests()).assertPassed(),
    ).resolves.toBeUndefined();
  });

  it("runs only once per page", async () => {
    let runs = 0;
    const gate = new SelfTestGate(() => {
      runs++;
      return Promise.resolve({ ok: true, failures: [] });
    });
    gate.start();
    await gate.assertPassed();
    await gate.assertPassed();
    expect(runs).toBe(1);
  });
});
