import { describe, expect, it } from "vitest";
import { normalizeDetails, normalizeOverview } from "./normalize";

const attachment = {
  id: "a",
  name: "f.txt",
  mime: "text/plain",
  sha256: "00",
  key: "k",
  addedAt: "t",
  size: 12,
};

describe("normalizeOverview", () => {
  it.each([
    ["a non-object", "text", { category: "note", title: "Untitled item" }],
    ["a list", [1], { category: "note", title: "Untitled item" }],
    ["an empty category", { category: "", title: "T" }, { category: "note", title: "T" }],
    [
      "a title that is not text",
      { category: "card", title: 5 },
      { category: "card", title: "Untitled item" },
    ],
    [
      "mixed lists",
      { category: "login", title: "", urls: ["a", 1, null, "b"], tags: ["x", {}] },
      { category: "login", title: "", urls: ["a", "b"], tags: ["x"] },
    ],
    [
      "lists that are not lists",
      { category: "login", title: "T", urls: "a", tags: null },
      { category: "login", title: "T" },
    ],
    [
      "flags that are not boolean",
      { category: "login", title: "T", favorite: "yes", archived: 1 },
      { category: "login", title: "T" },
    ],
    [
      "boolean flags and unknown members",
      { category: "login", title: "T", favorite: false, archived: true, extra: { a: 1 } },
      { category: "login", title: "T", favorite: false, archived: true, extra: { a: 1 } },
    ],
  ])("mends %s", (_name, raw, expected) => {
    expect(normalizeOverview(raw)).toEqual(expected);
  });
});

describe("normalizeDetails", () => {
  it.each([
    ["a non-object", 7, { fields: {} }],
    ["fields that are not an object", { fields: ["a"] }, { fields: {} }],
    ["a totpSecret that is not text", { fields: {}, totpSecret: 5 }, { fields: {} }],
    [
      "custom fields",
      {
        fields: {},
        custom: [
          { label: "L", value: "V", concealed: "true", x: 1 },
          { label: "L" },
          "no",
          { label: "M", value: "W", concealed: true },
        ],
      },
      {
        fields: {},
        custom: [
          { label: "L", value: "V", concealed: false },
          { label: "M", value: "W", concealed: true },
        ],
      },
    ],
    ["custom that is not a list", { fields: {}, custom: {} }, { fields: {}, custom: [] }],
    [
      "password history",
      {
        fields: {},
        passwordHistory: [
          { value: "a", changedAt: "t", note: 1 },
          { value: 1, changedAt: "t" },
        ],
      },
      { fields: {}, passwordHistory: [{ value: "a", changedAt: "t" }] },
    ],
    [
      "attachments",
      {
        fields: {},
        attachments: [
          attachment,
          { ...attachment, size: 1.5 },
          { ...attachment, size: 2 ** 53 },
          { ...attachment, mime: null },
        ],
      },
      { fields: {}, attachments: [attachment] },
    ],
    ["absent members", { fields: { a: "b" }, _kept: 1 }, { fields: { a: "b" }, _kept: 1 }],
  ])("mends %s", (_name, raw, expected) => {
    expect(normalizeDetails(raw)).toEqual(expected);
  });

  it("copies fields rather than sharing them", () => {
    const raw = { fields: { a: "b" } };
    normalizeDetails(raw).fields.a = "changed";
    expect(raw.fields.a).toBe("b");
  });
});
