import fc from "fast-check";
import { describe, expect, it } from "vitest";
import type { DecryptedItem } from "../vault/engine-api";
import { listSections, narrow, searchableItems, type Filters, type Narrowing } from "./item-filter";

const WORDS = ["bank", "mail", "work", "ban", "ma", "k", "a"];

const anItem = fc.record({
  title: fc.array(fc.constantFrom(...WORDS), { maxLength: 3 }).map((w) => w.join(" ")),
  tags: fc.array(fc.constantFrom(...WORDS), { maxLength: 2 }),
  vaultId: fc.constantFrom("v1", "v2"),
  category: fc.constantFrom("login", "note"),
  favorite: fc.boolean(),
  archived: fc.boolean(),
  trashed: fc.boolean(),
});

// A session at the keyboard: letters typed and deleted, spaces, pasted words, other filters.
const aStep = fc.oneof(
  fc.record({ type: fc.constantFrom("a", "b", "k", "n", "m", " ", "ma", "BAN ") }),
  fc.record({ erase: fc.integer({ min: 1, max: 4 }) }),
  fc.record({ vault: fc.constantFrom("all", "v1", "v2") }),
  fc.record({ category: fc.constantFrom("all", "favorites", "login", "note") }),
  fc.constant({ clear: true }),
);

const shape = (sections: { title: string | null; items: DecryptedItem[] }[]) =>
  sections.map((s) => [s.title, s.items.map((i) => i.id)]);

describe("narrowing the list as the query changes", () => {
  it("always equals filtering the whole listing afresh", () => {
    fc.assert(
      fc.property(
        fc.array(anItem, { maxLength: 30 }),
        fc.array(aStep, { maxLength: 40 }),
        (raw, steps) => {
          const items: DecryptedItem[] = raw.map((r, n) => ({
            id: `i${n}`,
            vaultId: r.vaultId,
            version: 1,
            overview: {
              category: r.category,
              title: r.title,
              tags: r.tags,
              favorite: r.favorite,
              archived: r.archived,
            },
            details: { fields: {} },
            trashed: r.trashed,
            pending: false,
            updatedAt: "2026-01-01T00:00:00Z",
          }));
          const source = searchableItems(items);
          let filters: Filters = { vault: "all", category: "all", query: "" };
          let last: Narrowing | null = null;
          for (const step of steps) {
            if ("type" in step) filters = { ...filters, query: filters.query + step.type };
            else if ("erase" in step)
              filters = { ...filters, query: filters.query.slice(0, -step.erase) };
            else if ("clear" in step) filters = { ...filters, query: "" };
            else filters = { ...filters, ...step };
            const next = narrow(source, filters, last);
            expect(shape(next.sections)).toEqual(shape(listSections(items, filters)));
            last = next;
          }
        },
      ),
      { numRuns: 300 },
    );
  });

  it("gives back the very same sections for a query met again, and none from another listing", () => {
    const items = searchableItems([]);
    const other = searchableItems([]);
    const base = { vault: "all", category: "all" };
    const empty = narrow(items, { ...base, query: "" }, null);
    const typed = narrow(items, { ...base, query: "ba" }, empty);
    expect(narrow(items, { ...base, query: "ba " }, typed)).toBe(typed);
    expect(narrow(items, { ...base, query: "" }, typed).sections).toBe(empty.sections);
    expect(narrow(other, { ...base, query: "" }, typed).source).toBe(other);
  });

  it("keeps the filterings typed since a result met again", () => {
    const items = searchableItems([]);
    const base = { vault: "all", category: "all" };
    let last: Narrowing | null = null;
    const first = new Map<string, Narrowing>();
    // Two rounds of the same queries, each cleared before the next.
    for (const round of [1, 2])
      for (const query of ["", "b", "ba", "", "k", "km", ""]) {
        last = narrow(items, { ...base, query }, last);
        if (round === 1 && !first.has(query)) first.set(query, last);
        else expect(last.sections).toBe(first.get(query)?.sections);
      }
  });
});
