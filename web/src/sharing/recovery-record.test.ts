import { describe, expect, it } from "vitest";
import { formatSecretKey } from "../engine/account/secret-key";
import { toBase64Url } from "../engine/crypto/encoding";
import { generateP256KeyPair, randomBytes } from "../engine/crypto/primitives";
import { formatRecoveryCode, generateRecoveryCode, parseRecoveryCode } from "./recovery-code";
import { recoveryKitText } from "./recovery-kit";
import { deriveRecoveryKeys, makeRecoveryRecord, openRecoveryBlob } from "./recovery-record";
import * as texts from "./texts";

const ACCOUNT = "0f8fad5b-d9cb-469f-a165-70867728950e";

describe("recovery codes", () => {
  const code = generateRecoveryCode();

  it("reads back what it writes, forgiving case, spaces and look-alike letters", () => {
    expect(code.text).toMatch(/^RC(-[0-9A-HJKMNP-TV-Z]{4}){8}$/);
    const sloppy =
      " " +
      code.text.toLowerCase().replaceAll("-", " ").replaceAll("0", "o").replaceAll("1", "l") +
      " ";
    expect(toBase64Url(parseRecoveryCode(sloppy))).toBe(toBase64Url(code.bytes));
    expect(formatRecoveryCode(new Uint8Array(20))).toBe(
      "RC-0000-0000-0000-0000-0000-0000-0000-0000",
    );
  });

  it.each([
    ["31 digits", code.text.slice(0, -1)],
    ["33 digits", code.text + "0"],
    ["another prefix", code.text.replace("RC", "BR")],
    ["a U", code.text.slice(0, -1) + "U"],
    ["nothing", ""],
  ])("refuses %s", (_name, typed) => {
    expect(() => parseRecoveryCode(typed)).toThrow(texts.BAD_RECOVERY_CODE);
  });
});

describe("recovery records", async () => {
  const pair = await generateP256KeyPair();
  const keyset = {
    privateKey: pair.privateKey,
    symKey: randomBytes(32),
    secretKey: formatSecretKey(randomBytes(16)),
  };
  const code = generateRecoveryCode();
  const record = await makeRecoveryRecord(code.bytes, ACCOUNT, keyset);

  it("opens with its code and account, giving back the keyset and its public key", async () => {
    const opened = await openRecoveryBlob(code.bytes, ACCOUNT, record.salt, record.encBlob);
    expect(opened.secretKey).toBe(keyset.secretKey);
    expect(toBase64Url(opened.symKey)).toBe(toBase64Url(keyset.symKey));
    expect(toBase64Url(opened.publicKey)).toBe(toBase64Url(pair.publicKey));
    expect(record.group).toBe("RFC5054-2048");
  });

  it("another code, account or salt doesn't open it", async () => {
    const other = generateRecoveryCode();
    await expect(
      openRecoveryBlob(other.bytes, ACCOUNT, record.salt, record.encBlob),
    ).rejects.toThrow(texts.CODE_DOESNT_OPEN);
    await expect(
      openRecoveryBlob(
        code.bytes,
        "9b2d3f1e-3a6c-4f0e-8a3b-1f2e3d4c5b6a",
        record.salt,
        record.encBlob,
      ),
    ).rejects.toThrow(texts.CODE_DOESNT_OPEN);
    await expect(
      openRecoveryBlob(code.bytes, ACCOUNT, toBase64Url(randomBytes(15)), record.encBlob),
    ).rejects.toThrow(texts.BAD_RECOVERY_SALT);
  });

  it("binds the SRP value to the account", async () => {
    const a = await deriveRecoveryKeys(code.bytes, ACCOUNT, record.salt);
    const b = await deriveRecoveryKeys(
      code.bytes,
      "9b2d3f1e-3a6c-4f0e-8a3b-1f2e3d4c5b6a",
      record.salt,
    );
    expect(a.xr).not.toBe(b.xr);
  });

  it("refuses to seal a keyset with a broken Secret Key", async () => {
    await expect(
      makeRecoveryRecord(code.bytes, ACCOUNT, { ...keyset, secretKey: "nope" }),
    ).rejects.toThrow(texts.CORRUPT_KEYSET);
  });
});

describe("the Recovery Kit", () => {
  it("lays out the values in a column and says where a local vault's server is", () => {
    const text = recoveryKitText({
      email: "me@example.com",
      serverUrl: null,
      secretKey: null,
      recoveryCode: "RC-AAAA",
    });
    const lines = text.split("\n");
    expect(lines.slice(0, 8)).toEqual([
      "OBELIN RECOVERY KIT",
      "===================",
      "",
      "Email:          me@example.com",
      "Server:         none yet (stored on this device only)",
      "Secret Key:     (see your earlier Recovery Kit, or Settings on a signed-in device)",
      "Recovery code:  RC-AAAA",
      "",
    ]);
    expect(text.endsWith("Obelin can't recover it for you.\n")).toBe(true);
  });
});
