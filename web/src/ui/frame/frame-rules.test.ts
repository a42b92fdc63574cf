// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { DecryptedItem, EngineState } from "../vault/engine-api";
import {
  liveCategories,
  liveCounts,
  listSections,
  NO_FILTERS,
  secondLine,
  type Filters,
} from "./item-filter";
import { frameKey } from "./keyboard";
import {
  back,
  go,
  HISTORY_LIMIT,
  replace,
  reset,
  START,
  type Navigation,
  type View,
} from "./navigation";
import { relativeTime } from "./relative-time";
import { syncStatus } from "./sync-status";

function item(
  id: string,
  title: string,
  extra: Partial<DecryptedItem["overview"]> = {},
  fields: Record<string, string> = {},
  more: Partial<DecryptedItem> = {},
): DecryptedItem {
  return {
    id,
    vaultId: "v1",
    version: 1,
    overview: { category: "login", title, ...extra },
    details: { fields },
    trashed: false,
    pending: false,
    updatedAt: "2026-01-01T00:00:00Z",
    ...more,
  };
}

describe("navigation history", () => {
  const views: View[] = Array.from({ length: 25 }, (_, i) => ({ name: "item", id: `i${i}` }));

  it("after 25 navigations steps back 21 times, then returns to the list", () => {
    let nav: Navigation = START;
    for (const v of views) nav = go(nav, v);
    expect(nav.history).toHaveLength(HISTORY_LIMIT);
    const seen: string[] = [];
    for (let i = 0; i < 21; i++) {
      nav = back(nav);
      seen.push(nav.view.name === "item" ? nav.view.id : nav.view.name);
    }
    expect(seen).toEqual([
      "i23",
      "i22",
      "i21",
      "i20",
      "i19",
      "i18",
      "i17",
      "i16",
      "i15",
      "i14",
      "i13",
      "i12",
      "i11",
      "i10",
      "i9",
      "i8",
      "i7",
      "i6",
      "i5",
      "i4",
      "i3",
    ]);
    expect(back(nav)).toEqual({ view: { name: "items" }, history: [] });
  });

  it.each([
    {
      name: "back with no history goes to the list",
      run: (n: Navigation) => back(n),
      view: "items",
      history: 0,
    },
    {
      name: "replace keeps the history as it was",
      run: (n: Navigation) => replace(go(n, { name: "trash" }), { name: "archive" }),
      view: "archive",
      history: 1,
    },
    {
      name: "the bottom bar starts over",
      run: () => reset({ name: "generator" }),
      view: "generator",
      history: 0,
    },
    {
      name: "go remembers the view left",
      run: (n: Navigation) => go(go(n, { name: "trash" }), { name: "item", id: "x" }),
      view: "item",
      history: 2,
    },
  ])("$name", ({ run, view, history }) => {
    const nav = run(START);
    expect(nav.view.name).toBe(view);
    expect(nav.history).toHaveLength(history);
  });
});

describe("item list", () => {
  const items = [
    item("a", "Work Bank", { favorite: true }),
    item("b", "Bank"),
    item("c", "Mail", { tags: ["work"] }, { email: "me@post.example" }),
    item("d", "Old", { archived: true }),
    item("e", "Binned", {}, {}, { trashed: true }),
    item("f", "Note", { category: "note" }),
  ];
  const titles = (filters: Partial<Filters>) =>
    listSections(items, { ...NO_FILTERS, ...filters }).map((s) => [
      s.title,
      s.items.map((i) => i.overview.title),
    ]);

  it.each([
    {
      name: "favourites first, then everything",
      filters: {},
      out: [
        ["Favorites", ["Work Bank"]],
        ["All items", ["Work Bank", "Bank", "Mail", "Note"]],
      ],
    },
    {
      name: "every word must occur, any white space",
      filters: { query: "bank \t work" },
      out: [[null, ["Work Bank"]]],
    },
    {
      name: "one word matches each title with it",
      filters: { query: "BANK" },
      out: [[null, ["Work Bank", "Bank"]]],
    },
    {
      name: "tags and the e-mail field are searched",
      filters: { query: "work post" },
      out: [[null, ["Mail"]]],
    },
    {
      name: "the favourites filter",
      filters: { category: "favorites" },
      out: [[null, ["Work Bank"]]],
    },
    { name: "a category", filters: { category: "note" }, out: [[null, ["Note"]]] },
    {
      name: "archived and trashed items never show",
      filters: { query: "old binned" },
      out: [[null, []]],
    },
    { name: "another vault", filters: { vault: "v2" }, out: [["All items", []]] },
  ])("$name", ({ filters, out }) => {
    expect(titles(filters)).toEqual(out);
  });

  it("offers only categories with live items, in catalogue order", () => {
    expect(liveCategories(items).map((c) => [c.category, c.count])).toEqual([
      ["login", 3],
      ["note", 1],
    ]);
  });

  it.each([
    {
      name: "subtitle and vault name",
      it: item("x", "T", {}, { username: "me" }),
      all: true,
      out: "me · Personal",
    },
    {
      name: "one vault listed: no vault name",
      it: item("x", "T", {}, { username: "me" }),
      all: false,
      out: "me",
    },
    {
      name: "nothing to say: the category's label",
      it: item("x", "T", { category: "note" }),
      all: false,
      out: "Secure note",
    },
  ])("second line: $name", ({ it: i, all, out }) => {
    expect(
      secondLine(
        i,
        [
          {
            id: "v1",
            name: "Personal",
            role: "manager",
            itemCount: 1,
            owned: true,
            shared: false,
            travelSafe: false,
            ownerVerified: true,
            primary: true,
          },
        ],
        all,
      ),
    ).toBe(out);
  });
});

describe("sidebar counts", () => {
  it("count live items only, in all vaults and in each", () => {
    const items = [
      item("a", "A"),
      item("b", "B", {}, {}, { vaultId: "v2" }),
      item("c", "C", {}, {}, { trashed: true }),
      item("d", "D", { archived: true }, {}, { vaultId: "v2" }),
      item("e", "E", { archived: false }),
    ];
    const counts = liveCounts(items);
    expect(counts.all).toBe(3);
    expect(Object.fromEntries(counts.byVault)).toEqual({ v1: 2, v2: 1 });
  });
});

describe("relative time", () => {
  const now = Date.parse("2026-05-01T12:00:00Z");
  it.each([
    { at: null, out: "never" },
    { at: "2026-05-01T11:59:55Z", out: "just now" },
    { at: "2026-05-01T11:59:45Z", out: "15s ago" },
    { at: "2026-05-01T11:57:30Z", out: "3m ago" },
    { at: "2026-05-01T09:20:00Z", out: "3h ago" },
    { at: "2026-04-20T12:00:00Z", out: new Date("2026-04-20T12:00:00Z").toLocaleDateString() },
  ])("$at → $out", ({ at, out }) => {
    expect(relativeTime(at, now)).toBe(out);
  });
});

describe("sync status", () => {
  const base: Pick<
    EngineState,
    "synced" | "syncing" | "online" | "pending" | "verifyToSync" | "syncError" | "lastSync"
  > = {
    synced: true,
    syncing: false,
    online: true,
    pending: 0,
    verifyToSync: false,
    syncError: null,
    lastSync: "2026-05-01T11:59:58Z",
  };
  const now = Date.parse("2026-05-01T12:00:00Z");
  it.each([
    {
      name: "device only",
      change: { synced: false, syncing: true },
      text: "Stored on this device only",
      tone: "neutral",
      action: "none",
    },
    {
      name: "syncing beats offline",
      change: { syncing: true, online: false },
      text: "Syncing…",
      tone: "busy",
      action: "sync",
    },
    {
      name: "offline",
      change: { online: false },
      text: "Offline",
      tone: "warning",
      action: "sync",
    },
    {
      name: "offline with changes",
      change: { online: false, pending: 2, verifyToSync: true },
      text: "Offline · 2 to sync",
      tone: "warning",
      action: "sync",
    },
    {
      name: "verify beats an error",
      change: { verifyToSync: true, syncError: "boom" },
      text: "Verify it's you to keep syncing",
      tone: "danger",
      action: "verify",
    },
    {
      name: "an error beats waiting changes",
      change: { syncError: "The server is down", pending: 3 },
      text: "The server is down",
      tone: "danger",
      action: "sync",
    },
    {
      name: "waiting changes",
      change: { pending: 3 },
      text: "3 waiting to sync",
      tone: "neutral",
      action: "sync",
    },
    { name: "synced", change: {}, text: "Synced just now", tone: "neutral", action: "sync" },
  ])("$name", ({ change, text, tone, action }) => {
    expect(syncStatus({ ...base, ...change }, now)).toEqual({ text, tone, action });
  });
});

describe("window keys", () => {
  const key = (
    k: string,
    mods: { ctrl?: boolean; alt?: boolean } = {},
    target: EventTarget | null = null,
  ) =>
    frameKey({
      key: k,
      ctrlKey: mods.ctrl === true,
      metaKey: false,
      altKey: mods.alt === true,
      target,
      defaultPrevented: false,
    });
  it.each([
    { k: "/", mods: {}, out: "search" },
    { k: "f", mods: { ctrl: true }, out: "search" },
    { k: "n", mods: { ctrl: true }, out: "new" },
    { k: "L", mods: { ctrl: true }, out: "lock" },
    { k: "Escape", mods: {}, out: "back" },
    { k: "l", mods: { alt: true }, out: null },
    { k: "x", mods: {}, out: null },
  ])("$k $mods → $out", ({ k, mods, out }) => {
    expect(key(k, mods)).toBe(out);
  });

  it("leaves / and Escape to a text field, but not Ctrl+F", () => {
    const input = document.createElement("input");
    expect([
      key("/", {}, input),
      key("Escape", {}, input),
      key("f", { ctrl: true }, input),
    ]).toEqual([null, null, "search"]);
  });
});
