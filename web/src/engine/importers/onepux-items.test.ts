import { describe, expect, it } from "vitest";
import { onePuxItems } from "./onepux-items";

const wrap = (items: unknown[]) => ({
  accounts: [{ attrs: { uuid: "acc" }, vaults: [{ attrs: { uuid: "v", name: "Home" }, items }] }],
});
const item = (details: Record<string, unknown>, extra: Record<string, unknown> = {}) => ({
  uuid: "i1",
  categoryUuid: "001",
  overview: { title: "T" },
  details,
  ...extra,
});
const section = (fields: unknown[], title = "S") => ({ sections: [{ title, fields }] });
const mapOne = async (raw: unknown) => {
  const [mapped] = await onePuxItems(wrap([raw]));
  if (mapped === undefined) throw new Error("nothing mapped");
  return mapped;
};

describe("1Password item mapping", () => {
  it("turns a card's monthYear into MM/YYYY and its number into the number field", async () => {
    const card = await mapOne(
      item(
        section([
          { id: "ccnum", value: { creditCardNumber: "4111" } },
          { id: "expiry", value: { monthYear: 202607 } },
        ]),
        { categoryUuid: "002" },
      ),
    );
    expect(card.details.fields).toEqual({ number: "4111", expiry: "07/2026" });
    expect(card.overview.category).toBe("card");
  });

  it("fills identity fields once; the rest become concealed custom fields", async () => {
    const identity = await mapOne(
      item(
        section([
          { id: "defphone", value: { phone: "111" } },
          { id: "cellphone", value: { phone: "222" } },
          { id: "birthdate", value: { date: 0 } },
          { id: "email", value: { email: "a@b.c" } },
        ]),
        { categoryUuid: "004" },
      ),
    );
    expect(identity.details.fields).toEqual({
      phone: "111",
      birthDate: "1970-01-01",
      email: "a@b.c",
    });
    expect(identity.details.custom).toEqual([
      { label: "S · cellphone", value: "222", concealed: true },
    ]);
  });

  it("labels other fields by section and title, with the value's text or its JSON", async () => {
    const mapped = await mapOne(
      item({
        ...section([
          { id: "x", title: "PIN", value: { concealed: "1234" } },
          { id: "mail", value: { email: { email_address: "a@b.c" } } },
          { value: { string: "no id" } },
          { id: "empty", value: { string: "" } },
        ]),
        loginFields: [
          { designation: "username", value: "me" },
          { name: "remember", value: "✓" },
          { value: "unnamed" },
        ],
      }),
    );
    expect(mapped.details.fields).toEqual({ username: "me" });
    expect(mapped.details.custom?.map((c) => [c.label, c.value])).toEqual([
      ["remember", "✓"],
      ["Web form field", "unnamed"],
      ["S · PIN", "1234"],
      ["S · mail", '{"email":{"email_address":"a@b.c"}}'],
      ["S · Imported field", "no id"],
    ]);
  });

  it("keeps history newest first, favourites, archive state, tags and addresses", async () => {
    const mapped = await mapOne(
      item(
        {
          passwordHistory: [
            { value: "old", time: 1000 },
            { value: "newer", time: 2000 },
            { value: "bad", time: "x" },
          ],
        },
        {
          favIndex: 2,
          state: "archived",
          overview: {
            title: "T",
            url: "https://a",
            urls: [{ url: "https://a" }, { url: "https://b" }, {}],
            tags: ["x", "1Password / Home"],
          },
        },
      ),
    );
    expect(mapped.details.passwordHistory).toEqual([
      { value: "newer", changedAt: "1970-01-01T00:33:20.000Z" },
      { value: "old", changedAt: "1970-01-01T00:16:40.000Z" },
    ]);
    expect(mapped.overview).toEqual({
      category: "login",
      title: "T",
      urls: ["https://a", "https://b"],
      tags: ["x", "1Password / Home"],
      favorite: true,
      archived: true,
    });
    expect(mapped.details._onePasswordSource).toBe("acc/v/i1");
  });

  it.each<[string, Record<string, unknown>, string]>([
    [
      "with a password and an address",
      { details: { password: "p" }, overview: { title: "T", url: "https://x" } },
      "login",
    ],
    ["with only a password", { details: { password: "p" } }, "password"],
    ["with neither", { details: {} }, "note"],
  ])("an unknown category %s: login, password or note", async (_name, change, category) => {
    expect((await mapOne({ ...item({}), categoryUuid: "110", ...change })).overview.category).toBe(
      category,
    );
  });

  it.each<[string, unknown, string]>([
    ["no accounts", { accounts: [] }, "Invalid 1Password account data."],
    [
      "an account without vaults",
      { accounts: [{ attrs: { uuid: "a" } }] },
      "Invalid 1Password vault data.",
    ],
    [
      "a vault without items",
      { accounts: [{ attrs: { uuid: "a" }, vaults: [{ attrs: { uuid: "v" } }] }] },
      "Invalid 1Password item data.",
    ],
    ["an item without details", wrap([{ uuid: "i", overview: {} }]), "Invalid 1Password item."],
    [
      "an item reference with a slash",
      wrap([{ uuid: "i/2", overview: {}, details: {} }]),
      "Invalid 1Password item reference.",
    ],
    [
      "the same item twice",
      wrap([item({}), item({})]),
      "This 1Password export lists the same item twice.",
    ],
    [
      "10,001 items",
      wrap(Array.from({ length: 10001 }, (_, i) => item({}, { uuid: `i${String(i)}` }))),
      "Import up to 10,000 items at a time.",
    ],
  ])("refuses %s", async (_name, data, message) => {
    await expect(onePuxItems(data)).rejects.toThrow(message);
  });

  it("gives an item without a uuid the same content-derived id each time", async () => {
    const raw = { categoryUuid: "005", overview: { title: "P" }, details: { password: "pw" } };
    const [a] = await onePuxItems(wrap([raw]));
    const [b] = await onePuxItems(wrap([structuredClone(raw)]));
    expect(a?.source).toBe(b?.source);
    expect(a?.details.fields.password).toBe("pw");
  });
});
