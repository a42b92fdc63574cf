import { describe, expect, it } from "vitest";
import { categoryFields, creatableCategories, fieldLabel } from "./field-catalog";
import { ITEM_KINDS } from "./item-actions";

describe("field catalogue", () => {
  it("labels every field of every category in words", () => {
    for (const kind of ITEM_KINDS) {
      for (const field of categoryFields(kind.category)) {
        expect(field.label, kind.category + "." + field.key).toMatch(/^[A-Z][A-Za-z -]*$/);
      }
      const labels = categoryFields(kind.category).map((field) => field.label);
      expect(new Set(labels).size, kind.category).toBe(labels.length);
    }
  });

  it.each([
    ["identity", "email", "email"],
    ["identity", "phone", "tel"],
    ["identity", "birthDate", "date"],
    ["login", "totp", "totp"],
    ["sshKey", "privateKey", "concealedMultiline"],
    ["card", "number", "concealed"],
  ])("%s.%s is entered as %s", (category, key, kind) => {
    expect(categoryFields(category).find((field) => field.key === key)?.kind).toBe(kind);
  });

  it("tells one key apart by category and offers no passkeys by hand", () => {
    expect(fieldLabel("card", "number")).toBe("Card number");
    expect(fieldLabel("passport", "number")).toBe("Passport number");
    expect(fieldLabel("mystery", "someNewKey")).toBe("Some new key");
    expect(creatableCategories().map((entry) => entry.category)).not.toContain("passkey");
    expect(creatableCategories()[0]?.category).toBe("login");
  });
});
