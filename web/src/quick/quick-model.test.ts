import { describe, expect, it } from "vitest";
import {
  defaultIdentityField,
  groupHits,
  keyAction,
  sortHits,
  targetLabel,
  type KeyInput,
  type QuickHit,
} from "./quick-model";

function hit(title: string, matched = false, extra: Partial<QuickHit> = {}): QuickHit {
  return {
    id: title,
    title,
    category: "login",
    host: null,
    hasPassword: true,
    hasTotp: false,
    matched,
    ...extra,
  };
}

const titles = (hits: QuickHit[]) => hits.map((h) => h.title);

describe("sorting", () => {
  it("puts matched hits first, then title rank, then title without case or accents", () => {
    const hits = [
      hit("my-git"),
      hit("Zeta"),
      hit("Git", false),
      hit("bank", true),
      hit("Éclair"),
      hit("eagle"),
    ];
    expect(titles(sortHits(hits, " GI "))).toEqual([
      "bank",
      "Git",
      "my-git",
      "eagle",
      "Éclair",
      "Zeta",
    ]);
  });
  it.each([
    ["start of title", "ab", ["abc", "x ab", "xab"]],
    ["word after a separator", "ma", ["mail", "gmail.com me@mail", "x_ma", "xma"]],
  ])("ranks the %s", (_label, q, expected) => {
    const shuffled = [...expected].reverse().map((t) => hit(t));
    expect(titles(sortHits(shuffled, q))).toEqual(expected);
  });
  it("ranks every title alike with an empty query", () => {
    expect(titles(sortHits([hit("b"), hit("A")], ""))).toEqual(["A", "b"]);
  });
});

describe("groups", () => {
  const app = { name: "Slack", bundleId: null, exe: "slack", title: null };
  it.each([
    [
      "matched with query",
      [hit("a", true), hit("b")],
      app,
      "q",
      ["Saved for Slack", "Other results"],
    ],
    ["no app name", [hit("a", true), hit("b")], null, "q", ["Suggested", "Other results"]],
    ["none matched with query", [hit("a")], app, "q", ["Results"]],
    ["empty query", [hit("a", true), hit("b")], app, "", ["Saved for Slack", "Items"]],
    ["only matched", [hit("a", true)], app, "", ["Saved for Slack"]],
  ] as const)("%s", (_label, hits, theApp, query, expected) => {
    const groups = groupHits(hits, theApp, query);
    expect(groups.map((g) => g.title)).toEqual(expected);
    expect(groups.map((g) => g.start)).toEqual(expected.length === 2 ? [0, 1] : [0]);
  });
});

describe("keys", () => {
  const base: KeyInput = {
    key: "",
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    metaKey: false,
    isComposing: false,
    hasSelection: false,
  };
  it.each([
    ["Down wraps to the first", { key: "ArrowDown" }, 2, 3, { kind: "select", index: 0 }],
    ["Up on the first selects the last", { key: "ArrowUp" }, 0, 3, { kind: "select", index: 2 }],
    ["moving without hits selects 0", { key: "ArrowDown" }, 0, 0, { kind: "select", index: 0 }],
    [
      "arrows with a modifier do nothing",
      { key: "ArrowDown", shiftKey: true },
      0,
      3,
      { kind: "none" },
    ],
    ["Enter fills", { key: "Enter" }, 0, 3, { kind: "fill", submit: false }],
    [
      "Shift+Enter fills and submits",
      { key: "Enter", shiftKey: true },
      0,
      3,
      { kind: "fill", submit: true },
    ],
    ["Ctrl+Enter does nothing", { key: "Enter", ctrlKey: true }, 0, 3, { kind: "none" }],
    ["Enter without hits does nothing", { key: "Enter" }, 0, 0, { kind: "none" }],
    ["Escape closes with any modifier", { key: "Escape", ctrlKey: true }, 0, 3, { kind: "hide" }],
    ["Ctrl+C copies the password", { key: "c", ctrlKey: true }, 0, 3, { kind: "copyPassword" }],
    [
      "Ctrl+C with text selected copies the text",
      { key: "c", ctrlKey: true, hasSelection: true },
      0,
      3,
      { kind: "none" },
    ],
    [
      "Ctrl+Shift+C is not copy",
      { key: "C", ctrlKey: true, shiftKey: true },
      0,
      3,
      { kind: "none" },
    ],
    ["composing ignores keys", { key: "Enter", isComposing: true }, 0, 3, { kind: "none" }],
  ])("%s", (_label, input, selected, count, expected) => {
    expect(keyAction({ ...base, ...input }, selected, count)).toEqual(expected);
  });
});

describe("labels and identity fields", () => {
  it("names the target with its title when it differs", () => {
    expect(targetLabel({ name: "Slack", bundleId: null, exe: null, title: " General " })).toBe(
      "Slack —  General ",
    );
    expect(targetLabel({ name: "Slack", bundleId: null, exe: null, title: "Slack" })).toBe("Slack");
    expect(targetLabel({ name: "Slack", bundleId: null, exe: null, title: "  " })).toBe("Slack");
  });
  it("picks the default field for typing and for copying", () => {
    const id = hit("Me", false, { category: "identity", fields: ["phone", "email", "city"] });
    expect(defaultIdentityField(id, "type")).toBe("email");
    expect(defaultIdentityField(id, "copy")).toBe("email");
    const cityOnly = hit("C", false, { category: "identity", fields: ["country", "city"] });
    expect(defaultIdentityField(cityOnly, "type")).toBe("city");
    expect(
      defaultIdentityField(hit("N", false, { category: "identity", fields: [] }), "copy"),
    ).toBeNull();
  });
});
