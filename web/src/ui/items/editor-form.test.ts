import { describe, expect, it } from "vitest";
import {
  draftFromForm,
  formFromItem,
  newItemForm,
  showsVaultChoice,
  splitTags,
  startingVault,
  TITLE_MISSING,
  VAULT_MISSING,
  validateForm,
  vaultChoiceLabel,
  type EditorForm,
} from "./editor-form";
import { item, vault } from "./test-fixtures";

const vaults = [vault("a"), vault("b", { role: "viewer" })];

function edited(change: Partial<EditorForm>, base = item()) {
  return draftFromForm({ ...formFromItem(base), ...change }, base);
}

describe("saving cleans the form", () => {
  it.each([
    ["work,,finance,", ["work", "finance"]],
    [" work , finance ", ["work", "finance"]],
    [",, ,", []],
    ["", []],
  ])("tags %j are stored as %j", (text, tags) => {
    expect(splitTags(text)).toEqual(tags);
    const draft = edited({ tags: text });
    expect(draft.overview.tags).toEqual(tags.length > 0 ? tags : undefined);
  });

  it.each([
    ["a cleared field is removed", { username: "" }, {}],
    ["a field of spaces counts as cleared", { username: "   " }, {}],
    ["a typed value is kept as typed", { username: " ann " }, { username: " ann " }],
    ["a password keeps its spaces", { password: "a b " }, { username: "ann", password: "a b " }],
  ])("%s", (_name, fields, expected) => {
    const base = item({}, { fields: { username: "ann", password: "old" } });
    const form = formFromItem(base);
    const draft = draftFromForm(
      { ...form, fields: { ...form.fields, password: "", ...fields } },
      base,
    );
    expect(draft.details.fields).toEqual(expected);
  });

  it.each([
    ["label and value", { label: "PIN", value: "1234", concealed: true }, true],
    ["label without value", { label: "Door", value: "", concealed: false }, true],
    ["value without label", { label: "", value: "x", concealed: false }, true],
    ["neither", { label: " ", value: "", concealed: true }, false],
  ])("a custom field with %s is kept: %s", (_name, field, kept) => {
    const draft = edited({ custom: [field] });
    expect(draft.details.custom).toEqual(
      kept ? [{ ...field, label: field.label.trim() }] : undefined,
    );
  });

  it("keeps what the editor does not show", () => {
    const base = item(
      { archived: true, extra: "kept", urls: ["https://a.example"] },
      {
        fields: { username: "ann", _onePasswordSource: "src", unknownKey: "x" },
        passwordHistory: [{ value: "older", changedAt: "2026-01-01T00:00:00Z" }],
        totpSecret: "JBSWY3DPEHPK3PXP",
      },
    );
    const draft = draftFromForm({ ...formFromItem(base), title: "  New title  " }, base);
    expect(draft.id).toBe("item-1");
    expect(draft.overview).toMatchObject({
      archived: true,
      extra: "kept",
      title: "New title",
      category: "login",
    });
    expect(draft.details.fields).toEqual({
      username: "ann",
      _onePasswordSource: "src",
      unknownKey: "x",
    });
    expect(draft.details.passwordHistory).toHaveLength(1);
    expect(draft.details.totpSecret).toBe("JBSWY3DPEHPK3PXP");
  });

  it("keeps read-only passkey fields and the hidden key material", () => {
    const base = item(
      { category: "passkey" },
      { fields: { username: "ann", rpId: "example.com", privateKey: "k" } },
    );
    const draft = draftFromForm(
      { ...formFromItem(base), fields: { username: "", rpId: "" } },
      base,
    );
    expect(draft.details.fields).toEqual({ username: "ann", rpId: "example.com", privateKey: "k" });
  });

  it.each([
    ["login", [" https://a.example ", "", "  "], ["https://a.example"]],
    ["login", ["", ""], undefined],
    // A category without addresses never shows them, so it cannot have cleared them.
    ["server", [""], ["https://kept.example"]],
  ])("websites of a %s: %j → %j", (category, websites, urls) => {
    const base = item({ category, urls: ["https://kept.example"] });
    const draft = edited({ websites }, base);
    expect(draft.overview.urls).toEqual(urls);
  });

  it("a new item has no id and starts as a login in the default vault", () => {
    const form = newItemForm([
      vault("x", { role: "viewer" }),
      vault("a", { shared: true }),
      vault("b", { primary: true }),
    ]);
    expect(form.category).toBe("login");
    expect(form.vaultId).toBe("b");
    const draft = draftFromForm({ ...form, title: "T", fields: { username: "u" } }, null);
    expect(draft.id).toBeUndefined();
    expect(draft.overview).toEqual({ category: "login", title: "T", favorite: false });
    expect(draft.details).toEqual({ fields: { username: "u" } });
  });
});

describe("validation", () => {
  it.each([
    ["", "a", { title: TITLE_MISSING }],
    ["   ", "a", { title: TITLE_MISSING }],
    ["T", "", { vault: VAULT_MISSING }],
    ["T", "b", { vault: VAULT_MISSING }],
    ["", "", { title: TITLE_MISSING, vault: VAULT_MISSING }],
    ["T", "a", {}],
  ])("title %j in vault %j", (title, vaultId, errors) => {
    expect(validateForm({ ...newItemForm(vaults), title, vaultId }, vaults)).toEqual(errors);
  });
});

describe("the vault choice", () => {
  it.each([
    ["one writable vault", [vault("a")], false],
    ["one writable and one view-only", [vault("a"), vault("b", { role: "viewer" })], false],
    ["two writable", [vault("a"), vault("b", { role: "editor" })], true],
  ])("with %s it is shown: %s", (_name, list, shown) => {
    expect(showsVaultChoice(list)).toBe(shown);
  });

  it("labels shared vaults and never starts in a view-only one", () => {
    expect(vaultChoiceLabel(vault("a", { name: "Family", shared: true }))).toBe("Family (shared)");
    expect(startingVault([vault("v", { role: "viewer" }), vault("w", { owned: false })], "v")).toBe(
      "w",
    );
    expect(startingVault([])).toBe("");
  });
});
