import { describe, expect, it } from "vitest";
import type { DecryptedItem } from "../vault/engine-api";
import type { Section } from "./item-filter";
import { HEADER_HEIGHT, ListLayout, ROW_HEIGHT } from "./list-layout";

const item = (id: string) => ({ id }) as DecryptedItem;
const items = (...ids: string[]) => ids.map(item);

// The list row by row, the plain way: what the layout must agree with everywhere.
function naive(sections: Section[]) {
  const rows: { key: string; header: boolean; id?: string; top: number }[] = [];
  let top = 0;
  for (const s of sections) {
    if (s.title !== null) {
      rows.push({ key: `header:${s.title}`, header: true, top });
      top += HEADER_HEIGHT;
    }
    for (const i of s.items) {
      rows.push({
        key: s.title === "Favorites" ? `favorite:${i.id}` : i.id,
        header: false,
        id: i.id,
        top,
      });
      top += ROW_HEIGHT;
    }
  }
  return { rows, height: top };
}

describe("list layout", () => {
  it.each([
    {
      name: "favourites and everything",
      sections: [
        { title: "Favorites", items: items("b") },
        { title: "All items", items: items("a", "b", "c") },
      ],
    },
    { name: "a search result", sections: [{ title: null, items: items("x", "y") }] },
    { name: "an empty vault's section", sections: [{ title: "All items", items: [] }] },
    { name: "nothing", sections: [] },
  ])("places, keys and finds every row: $name", ({ sections }) => {
    const layout = new ListLayout(sections);
    const model = naive(sections);
    expect([layout.count, layout.height]).toEqual([model.rows.length, model.height]);
    model.rows.forEach((r, i) => {
      const row = layout.row(i);
      expect([row?.key, row?.kind === "header", layout.top(i)]).toEqual([r.key, r.header, r.top]);
      expect(layout.size(i)).toBe(r.header ? HEADER_HEIGHT : ROW_HEIGHT);
      expect([layout.indexAt(r.top), layout.indexAt(r.top + layout.size(i) - 1)]).toEqual([i, i]);
      if (r.id !== undefined)
        expect(layout.indexOf(r.id)).toBe(model.rows.findIndex((m) => m.id === r.id));
    });
    expect(layout.firstItem()).toBe(model.rows.findIndex((r) => !r.header));
    expect(layout.row(model.rows.length)).toBeUndefined();
    expect(layout.indexAt(model.height + 500)).toBe(Math.max(0, model.rows.length - 1));
  });
});
