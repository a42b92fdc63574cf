import { describe, expect, it } from "vitest";
import type { DecryptedItem } from "../records/types";
import { HOLDS_ITEM_SECRET, LOOKS_LIKE_SECRET, looksLikeSecret, noteProblem } from "./note-secrets";

// Made-up values in each published shape; none of them is a live credential.
const ALNUM = "a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8s9T0";
const refused: [string, string][] = [
  ["otpauth link", "otpauth://totp/Shop:ann?secret=JBSWY3DPEHPK3PXP&issuer=Shop"],
  ["PEM private key", "key:\n-----BEGIN RSA PRIVATE KEY-----\nMIIEow..."],
  ["PEM OpenSSH key", "-----BEGIN OPENSSH PRIVATE KEY-----"],
  ["PEM certificate", "-----BEGIN CERTIFICATE-----"],
  ["payment secret key", `uses sk_live_${ALNUM.slice(0, 24)} for billing`],
  ["payment publishable key", `pk_test_${ALNUM.slice(0, 24)}`],
  ["code-hosting token", `token ghp_${ALNUM.slice(0, 36)}`],
  ["code-hosting fine-grained token", `github_pat_11ABCDEFG0${ALNUM}_${ALNUM.slice(0, 20)}`],
  ["code-hosting group token", "glpat-xY7zQ2wE9rT4uI1oP3aS"],
  ["cloud access key id", "access key AKIAQ3EGRT7OPNXY2DLM in us-east-1"],
  ["chat-workspace token", "xoxb-1234567890-0987654321-AbCdEfGhIjKlMnOp"],
  ["cloud API key", `AIza${"SyD3x9_k2Lq-7mNpR4tUvWxYz01234567".padEnd(35, "a")}`],
  [
    "JSON web token",
    "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U",
  ],
  ["long random word", `recovery: ${ALNUM.slice(0, 34)}`],
  ["long random base64 word", "session Zm9vYmFyYmF6cXV4MTIzNDU2Nzg5MEFCQ0RFRg=="],
];

const accepted: [string, string][] = [
  [
    "plain account context",
    "Signed up for the newsletter on 2026-03-01. Plan: Pro, billed yearly.",
  ],
  [
    "a long https address",
    "Portal: https://example.com/account/settings/notifications/email-preferences",
  ],
  ["a long lower-case word", "pneumonoultramicroscopicsilicovolcanoconiosis appears in the FAQ"],
  ["a long word with few distinct characters", "ID aaaaaaaaaabbbbbbbbbbcccccccccc1111"],
  ["an e-mail and a phone number", "Contact ann@example.com or +1 555 0100 for the shared plan."],
  ["a short code", "Order number 48213-AB shipped."],
  ["prefix without its shape", "The sk_ prefix and the word eyJ alone are harmless."],
  ["empty note", ""],
];

describe("secret-looking notes", () => {
  it.each(refused)("refuses %s", (_name, note) => {
    expect(looksLikeSecret(note)).toBe(true);
  });
  it.each(accepted)("accepts %s", (_name, note) => {
    expect(looksLikeSecret(note)).toBe(false);
  });
});

function login(fields: Record<string, unknown>, concealed: string[] = []): DecryptedItem {
  return {
    id: "item-1",
    vaultId: "vault-1",
    version: 1,
    overview: { category: "login", title: "Shop" },
    details: {
      fields,
      custom: concealed.map((value) => ({ label: "PIN", value, concealed: true })),
    },
    trashed: false,
    pending: false,
    updatedAt: "2026-01-01T00:00:00.000Z",
  };
}

describe("notes against the item's own secrets", () => {
  const item = login(
    { username: "ann", password: "Tr0ub4dor&3x", recoveryCodes: "kq7r-2mzp\nzz9w-4hxt", pin: "12" },
    ["hidden-value-9"],
  );
  it.each([
    ["the password", "pw is Tr0ub4dor&3x"],
    ["the password with hyphens inserted", "T-r-0-u-b-4-d-o-r-&-3-x"],
    ["the password spaced and in other case", "tr0u b4dor &3X"],
    ["one recovery code without its hyphen", "code KQ7R2MZP used"],
    ["a concealed custom field", "hiddenvalue9"],
  ])("refuses %s", (_name, note) => {
    expect(noteProblem(item, note)).toBe(HOLDS_ITEM_SECRET);
  });
  it.each([
    ["the username", "account ann, plan Pro"],
    ["a short secret word (under 6 characters)", "PIN digits 12"],
  ])("accepts %s", (_name, note) => {
    expect(noteProblem(item, note)).toBeNull();
  });
  it("checks shape and length before the item's secrets", () => {
    expect(noteProblem(item, 5)).toBe("`text` must be a string");
    expect(noteProblem(item, "x".repeat(4001))).toBe(
      "Automation notes are at most 4000 characters",
    );
    expect(noteProblem(item, "line\u0007bell")).toBe(
      "Automation notes can't contain control characters",
    );
    expect(noteProblem(item, "tab\tand\r\nline ends are fine")).toBeNull();
    expect(noteProblem(item, "ghp_" + ALNUM.slice(0, 36))).toBe(LOOKS_LIKE_SECRET);
  });
});
