import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { QuickHit } from "./quick-model";
import { QuickView, type QuickViewActions, type QuickViewState } from "./QuickView";

const noop = () => undefined;
const actions: QuickViewActions = {
  onQuery: noop,
  onKeyDown: noop,
  onSelect: noop,
  onFill: noop,
  onCopy: noop,
  onTypeField: noop,
  onCapture: noop,
  onOpenMain: noop,
};
const slack = { name: "Slack", bundleId: null, exe: "slack", title: "General" };
const base: QuickViewState = {
  app: slack,
  status: "unlocked",
  query: "",
  hits: [],
  selected: 0,
  busy: false,
  error: null,
};

function render(patch: Partial<QuickViewState>): string {
  const html = renderToStaticMarkup(
    createElement(QuickView, { state: { ...base, ...patch }, actions }),
  );
  return html
    .replace(/<[^>]+>/g, "|")
    .replace(/&quot;/g, '"')
    .replace(/&#x27;/g, "'")
    .replace(/&amp;/g, "&");
}

function hit(id: string, extra: Partial<QuickHit> = {}): QuickHit {
  return {
    id,
    title: id,
    category: "login",
    host: null,
    hasPassword: true,
    hasTotp: false,
    matched: false,
    ...extra,
  };
}

describe("Quick Access panels", () => {
  it.each([
    [
      "locked with an app",
      { status: "locked" },
      ["Obelin is locked", "Unlock Obelin to fill logins into Slack.", "Open Obelin"],
    ],
    [
      "locked without an app",
      { status: "locked", app: null },
      ["Unlock Obelin to search your logins."],
    ],
    [
      "no account",
      { status: "no-account" },
      ["Set up Obelin first", "Create your account or sign in, then come back here."],
    ],
    [
      "unavailable",
      { status: "unavailable" },
      ["Obelin isn't ready", "Open Obelin, then try again."],
    ],
    ["no matches", { query: "zz" }, ["No matches", "Try another name, username or website."]],
    [
      "nothing saved",
      {},
      [
        "Nothing saved for Slack yet",
        'Type to search, or add "app:slack" as a website on a login to suggest it here.',
      ],
    ],
    [
      "no app",
      { app: null },
      [
        "Search your vault",
        "Type a name, username or website.",
        "No app to fill into: copying still works",
      ],
    ],
    ["error line", { error: "Couldn't use the clipboard" }, ["Couldn't use the clipboard"]],
  ] as const)("%s", (_label, patch, texts) => {
    const text = render(patch);
    for (const t of texts) expect(text).toContain(t);
  });

  it("shows the target, the save link and the footer only when unlocked", () => {
    const unlocked = render({});
    expect(unlocked).toContain("Fills into |Slack — General| · |Save selected text…");
    expect(unlocked).toContain("Enter| Fill");
    expect(unlocked).toContain("Shift+Enter| Fill & submit");
    expect(unlocked).toContain("Ctrl+C| Copy password");
    expect(unlocked).toContain("Esc| Close");
    const locked = render({ status: "locked" });
    expect(locked).not.toContain("Save selected text");
    expect(locked).not.toContain("Fill & submit");
  });

  it("shows a selected login's actions by what it has", () => {
    const text = render({
      query: "g",
      hits: [
        hit("GitHub", { username: "ada", host: "github.com", hasTotp: true, matched: true }),
        hit("Bank", { hasPassword: false }),
      ],
      selected: 0,
    });
    expect(text).toContain("Saved for Slack");
    expect(text).toContain("Other results");
    expect(text).toContain("ada · github.com");
    expect(text).toContain(
      "|Sign in||Type password only||Type one-time code||Copy username||Copy password|",
    );
    expect(text).toContain("No username");
    const bank = render({
      hits: [hit("Bank", { hasPassword: false, username: "u" })],
      selected: 0,
    });
    expect(bank).not.toContain("Sign in");
    expect(bank).toContain("Copy username");
  });

  it("shows an identity's fields as buttons in their fixed order", () => {
    const html = renderToStaticMarkup(
      createElement(QuickView, {
        state: {
          ...base,
          hits: [hit("Me", { category: "identity", fields: ["email", "fullName", "city"] })],
        },
        actions,
      }),
    );
    expect(html).toContain('aria-label="Type a field from Me"');
    expect(html.replace(/<[^>]+>/g, "|")).toContain("|Name||Email||City|");
    expect(html).toContain('id="quick-Me"');
    expect(html).toContain('aria-selected="true"');
  });

  it("search field: placeholder, read-only unless unlocked", () => {
    const html = renderToStaticMarkup(
      createElement(QuickView, { state: { ...base, status: "locked", app: null }, actions }),
    );
    expect(html).toContain('placeholder="Search Obelin…"');
    expect(html).toContain('aria-label="Search Obelin"');
    expect(html).toContain("readOnly");
    const open = renderToStaticMarkup(createElement(QuickView, { state: base, actions }));
    expect(open).toContain('placeholder="Search logins for Slack…"');
    expect(open).not.toContain("readOnly");
  });
});
