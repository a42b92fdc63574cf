import { describe, expect, it } from "vitest";
import { isConcealed, isMultiline, ITEM_KINDS, itemKind } from "./item-kinds";

describe("item kinds", () => {
  it("has 23 kinds with distinct categories and labels, each ending in multi-line notes", () => {
    expect(ITEM_KINDS).toHaveLength(23);
    expect(new Set(ITEM_KINDS.map((k) => k.category)).size).toBe(23);
    expect(new Set(ITEM_KINDS.map((k) => k.label)).size).toBe(23);
    for (const kind of ITEM_KINDS)
      expect(kind.fields.at(-1)).toEqual({ key: "notes", kind: "multiline" });
  });

  it.each([
    ["login", "Login", "password", true, false],
    ["login", "Login", "recoveryCodes", true, true],
    ["sshKey", "SSH key", "privateKey", true, true],
    ["sshKey", "SSH key", "publicKey", false, true],
    ["card", "Payment card", "cvv", true, false],
    ["identity", "Identity", "address", false, true],
    ["crypto", "Crypto wallet", "recoveryPhrase", true, true],
    ["ssn", "SSN / national ID", "number", true, false],
  ])("%s (%s): %s concealed %s, multi-line %s", (category, label, key, concealed, multiline) => {
    const kind = itemKind(category);
    expect(kind.label).toBe(label);
    const field = kind.fields.find((f) => f.key === key);
    expect(field && isConcealed(field)).toBe(concealed);
    expect(field && isMultiline(field)).toBe(multiline);
  });

  it("shows passkey fields read-only and offers websites only for logins", () => {
    expect(
      itemKind("passkey")
        .fields.filter((f) => f.readOnly)
        .map((f) => f.key),
    ).toEqual(["username", "rpId", "createdAt"]);
    expect(ITEM_KINDS.filter((k) => k.websites).map((k) => k.category)).toEqual(["login"]);
  });

  it("shows an unknown category with the login layout", () => {
    expect(itemKind("spaceship").category).toBe("login");
  });

  it("gives note and document only notes", () => {
    expect(itemKind("note").fields.map((f) => f.key)).toEqual(["notes"]);
    expect(itemKind("document").fields.map((f) => f.key)).toEqual(["notes"]);
  });
});
