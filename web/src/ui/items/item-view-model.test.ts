import { describe, expect, it } from "vitest";
import {
  ARCHIVED_NOTICE,
  headerSubtitle,
  itemActionsFor,
  itemNotices,
  lastEditedText,
  passkeyText,
  TRASHED_NOTICE,
  valueRows,
  viewContext,
  viewOnlyNotice,
  websiteRow,
} from "./item-view-model";
import { item, vault } from "./test-fixtures";

const editable = { viewOnly: false, vaultName: "Personal" };
const viewOnly = { viewOnly: true, vaultName: "Family" };

describe("actions offered", () => {
  it.each([
    ["a login", item(), editable, ["favorite", "share", "edit", "archive", "trash"]],
    [
      "a bare password",
      item({ category: "password" }),
      editable,
      ["favorite", "share", "edit", "archive", "trash", "convert"],
    ],
    [
      "a passkey",
      item({ category: "passkey" }),
      editable,
      ["favorite", "edit", "archive", "trash"],
    ],
    ["a trashed item", item({}, {}, { trashed: true }), editable, ["restore"]],
    [
      "an archived item",
      item({ archived: true }),
      editable,
      ["favorite", "share", "edit", "archive", "trash"],
    ],
    ["a view-only item", item({ category: "password" }), viewOnly, []],
    ["a trashed view-only item", item({}, {}, { trashed: true }), viewOnly, []],
  ])("%s", (_name, subject, context, actions) => {
    expect(itemActionsFor(subject, context)).toEqual(actions);
  });
});

describe("notices", () => {
  it.each([
    ["live", item(), editable, []],
    ["trashed", item({ archived: true }, {}, { trashed: true }), editable, [TRASHED_NOTICE]],
    ["archived", item({ archived: true }), editable, [ARCHIVED_NOTICE]],
    [
      "view-only and archived",
      item({ archived: true }),
      viewOnly,
      [ARCHIVED_NOTICE, viewOnlyNotice("Family")],
    ],
  ])("%s", (_name, subject, context, notices) => {
    expect(itemNotices(subject, context)).toEqual(notices);
  });

  it("names the vault and the role it gives", () => {
    const context = viewContext(item({ category: "card" }), [
      vault("a", { name: "Family", role: "viewer" }),
    ]);
    expect(context).toEqual(viewOnly);
    expect(headerSubtitle(item({ category: "card" }), context)).toBe("Payment card · Family");
    expect(headerSubtitle(item({ category: "mystery" }), editable)).toBe("Login · Personal");
  });

  it("speaks of the passkey's site, or of this site", () => {
    expect(passkeyText("example.com")).toMatch(/^Sign in to example\.com with this passkey/);
    expect(passkeyText("")).toMatch(/^Sign in to this site with this passkey/);
    expect(lastEditedText("5m ago", true)).toBe("Last edited 5m ago · waiting to sync");
  });
});

describe("rows", () => {
  it("lists fields with text in the category's order, then custom fields", () => {
    const subject = item(
      { category: "login" },
      {
        fields: {
          totp: "JBSWY3DPEHPK3PXP",
          password: "pw",
          username: "",
          notes: "a\nb",
          other: "x",
          recoveryCodes: 7,
        },
        custom: [
          { label: "", value: "v", concealed: true },
          { label: "Door", value: "", concealed: false },
          { label: "PIN", value: "1", concealed: false },
        ],
      },
    );
    expect(valueRows(subject).map((row) => [row.label, row.kind])).toEqual([
      ["Password", "concealed"],
      ["One-time code", "totp"],
      ["Notes", "multiline"],
      ["Field", "concealed"],
      ["PIN", "text"],
    ]);
  });
});

describe("websites", () => {
  it.each([
    ["https://WWW.Example.COM./login", "example.com", "https://www.example.com./login"],
    ["example.com", "example.com", "https://example.com/"],
    ["localhost:8080/x", "localhost", "https://localhost:8080/x"],
    ["http://intranet", "intranet", "http://intranet/"],
    ["ftp://files.example.org", "files.example.org", null],
    ["app:firefox", "app:firefox", null],
    ["javascript:alert(1)", "javascript:alert(1)", null],
    ["not a url at all", "not a url at all", null],
  ])("%s shows %s and opens %s", (address, host, openUrl) => {
    expect(websiteRow(address)).toEqual({ address, host, openUrl });
  });
});
