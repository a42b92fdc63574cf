import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  startFakeBreachServices,
  sha1Upper,
  type FakeBreachServices,
} from "../testing/breach-fakes";
import { healthItem } from "../testing/health-items";
import { TESTDATA_DIR } from "../testing/testdata";
import { UNEXPECTED_CATALOGUE } from "./breach-catalogue";
import { checkBreached } from "./breached-check";
import { checkExposed } from "./exposed-check";
import { ANSWER_LIFETIME_MS, HealthState } from "./health-state";
import { COULDNT_CHECK } from "./health-texts";

let fake: FakeBreachServices;
let clock: number;

function deps(
  origins: Partial<{ rangeOrigin: string | null; catalogueOrigin: string | null }> = {},
) {
  const health = new HealthState({
    rangeOrigin: fake.origin,
    catalogueOrigin: fake.origin,
    ...origins,
  });
  return { health, now: () => clock };
}

beforeEach(async () => {
  fake = await startFakeBreachServices();
  clock = Date.parse("2026-06-01T00:00:00Z");
});
afterEach(() => fake.close());

/** Serves the shared padded answer for "password" (count 1234567) under its prefix. */
function serveSharedSample(): void {
  const padded = readFileSync(resolve(TESTDATA_DIR, "hibp/range_5BAA6_padded.txt"), "utf8");
  fake.ranges.set("5BAA6", padded.split(/\r?\n/));
}

describe("exposed passwords", () => {
  it("sends only 5 hex digits of each hash, with padding asked and nothing of ours attached", async () => {
    serveSharedSample();
    const passwords = [
      "password",
      "correct horse battery staple obelin test",
      "ünïcödé pässwörd",
      "x",
    ];
    const items = passwords.map((password) => healthItem({ password }));
    await checkExposed(deps(), items);

    expect(fake.seen).toHaveLength(passwords.length);
    const prefixes = fake.seen.map((r) => {
      expect(r.method).toBe("GET");
      expect(r.url).toMatch(/^\/range\/[0-9A-F]{5}$/);
      expect(r.body).toBe("");
      expect(r.headers["add-padding"]).toBe("true");
      for (const header of ["cookie", "authorization", "referer"])
        expect(r.headers[header]).toBeUndefined();
      return r.url.slice(-5);
    });
    expect(prefixes.sort()).toEqual(passwords.map((p) => sha1Upper(p).slice(0, 5)).sort());
    // Nothing past the prefix, in any case, anywhere in what was received.
    const wire = JSON.stringify(fake.seen).toUpperCase();
    for (const p of passwords) {
      expect(wire).not.toContain(sha1Upper(p).slice(5, 12));
      expect(wire).not.toContain(p.toUpperCase());
    }
  });

  it("flags every item of a listed password, and padding lines and unlisted suffixes never count", async () => {
    serveSharedSample();
    const padOnly = "a password only a padding line names";
    const padHash = sha1Upper(padOnly);
    fake.ranges.set(padHash.slice(0, 5), [padHash.slice(5) + ":0"]);
    const once = "seen exactly once";
    const onceHash = sha1Upper(once);
    fake.ranges.set(onceHash.slice(0, 5), [
      onceHash.slice(5).toLowerCase() + ":1",
      "not a line",
      "",
    ]);
    const [a, b, c, d, e] = [
      healthItem({ password: "password" }),
      healthItem({ password: "password" }),
      healthItem({ password: padOnly }),
      healthItem({ password: once }),
      healthItem({ password: "password", trashed: true }),
    ];
    const result = await checkExposed(deps(), [a, b, c, d, e]);
    expect(result.checked).toBe(3);
    expect(result.failed).toBe(0);
    expect(fake.seen).toHaveLength(3);
    expect(result.hits.sort((x, y) => x.itemId.localeCompare(y.itemId))).toEqual([
      {
        kind: "exposed",
        itemId: a.id,
        detail: `Seen ${(1234567).toLocaleString()} times in data breaches`,
      },
      {
        kind: "exposed",
        itemId: b.id,
        detail: `Seen ${(1234567).toLocaleString()} times in data breaches`,
      },
      { kind: "exposed", itemId: d.id, detail: "Seen 1 time in data breaches" },
    ]);
  });

  it("keeps at most 6 requests in flight and each answer for a day; a failed prefix is not kept", async () => {
    fake.delayMs = 30;
    const items = Array.from({ length: 30 }, (_, i) =>
      healthItem({ password: `distinct password ${i}` }),
    );
    const failing = sha1Upper("distinct password 7").slice(0, 5);
    fake.failing.add(failing);
    const d = deps();
    const first = await checkExposed(d, items);
    expect(fake.maxInFlight).toBe(6);
    expect(first).toMatchObject({ checked: 29, failed: 1 });

    fake.seen.length = 0;
    fake.failing.clear();
    clock += ANSWER_LIFETIME_MS - 1;
    expect(await checkExposed(d, items)).toMatchObject({ checked: 30, failed: 0 });
    expect(fake.seen.map((r) => r.url)).toEqual([`/range/${failing}`]);

    fake.seen.length = 0;
    clock += 2;
    await checkExposed(d, items.slice(0, 3));
    expect(fake.seen).toHaveLength(3);
  });

  it("reports an error when nothing could be checked, and sends nothing without an address", async () => {
    const items = [healthItem({ password: "password" })];
    fake.failing.add("5BAA6");
    await expect(checkExposed(deps(), items)).rejects.toThrow(COULDNT_CHECK);
    await expect(checkExposed(deps({ rangeOrigin: null }), items)).rejects.toThrow(COULDNT_CHECK);
    expect(fake.seen).toHaveLength(1);
    expect(await checkExposed(deps(), [healthItem({ title: "no password" })])).toEqual({
      hits: [],
      checked: 0,
      failed: 0,
    });
  });
});

const breach = (domain: string, addedDate: unknown, more: Record<string, unknown> = {}) => ({
  Name: domain,
  Title: domain,
  Domain: domain,
  BreachDate: "2025-01-01",
  AddedDate: addedDate,
  IsFabricated: false,
  IsSpamList: false,
  IsRetired: false,
  ...more,
});

describe("breached sites", () => {
  it("flags a site's breach added after the password was set, naming the latest one", async () => {
    fake.catalogue = JSON.stringify([
      breach(" WWW.Example.COM. ", "2026-03-01T10:00:00Z"),
      breach("example.com", "2026-04-15T23:30:00Z"),
      breach("fabricated.com", "2026-05-01T00:00:00Z", { IsFabricated: true }),
      breach("spam.com", "2026-05-01T00:00:00Z", { IsSpamList: true }),
      breach("retired.com", "2026-05-01T00:00:00Z", { IsRetired: true }),
      breach("nodot", "2026-05-01T00:00:00Z"),
      breach("undated.com", null),
      breach("baddate.com", "not a date"),
      breach("other.org", "2025-01-01T00:00:00Z"),
    ]);
    const changedAfter = healthItem({
      password: "p1",
      urls: ["https://login.example.com"],
      updatedAt: "2026-01-01T00:00:00Z",
      history: ["2026-05-01T00:00:00Z", "2025-01-01T00:00:00Z"],
    });
    const between = healthItem({
      password: "p2",
      urls: ["example.com/account"],
      history: ["2026-04-01T00:00:00Z"],
    });
    const savedBefore = healthItem({
      password: "p3",
      urls: ["https://www.example.com"],
      updatedAt: "2026-02-01T00:00:00Z",
      history: ["garbled"],
    });
    const otherSite = healthItem({
      password: "p4",
      urls: ["https://other.org"],
      updatedAt: "2024-01-01T00:00:00Z",
    });
    const flagged = [
      "fabricated.com",
      "spam.com",
      "retired.com",
      "nodot",
      "undated.com",
      "baddate.com",
    ].map((d) =>
      healthItem({ password: "p5", urls: [`https://${d}`], updatedAt: "2020-01-01T00:00:00Z" }),
    );
    const noPassword = healthItem({
      urls: ["https://example.com"],
      updatedAt: "2020-01-01T00:00:00Z",
    });
    const result = await checkBreached(deps(), [
      changedAfter,
      between,
      savedBefore,
      otherSite,
      ...flagged,
      noPassword,
    ]);

    const reported = (iso: string) =>
      "Change this password: the site reported a breach on " +
      new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeZone: "UTC" }).format(
        Date.parse(iso),
      );
    expect(result.hits).toEqual([
      { kind: "breached", itemId: between.id, detail: reported("2026-04-15T23:30:00Z") },
      { kind: "breached", itemId: savedBefore.id, detail: reported("2026-04-15T23:30:00Z") },
      { kind: "breached", itemId: otherSite.id, detail: reported("2025-01-01T00:00:00Z") },
    ]);
    expect(result.checked).toBe(10);
    expect(fake.seen.map((r) => [r.method, r.url, r.headers.accept])).toEqual([
      ["GET", "/api/v3/breaches", "application/json"],
    ]);
  });

  it("keeps the catalogue a day and refuses an answer that isn't a list", async () => {
    fake.catalogue = "[]";
    const d = deps();
    await checkBreached(d, []);
    await checkBreached(d, []);
    expect(fake.seen).toHaveLength(1);
    clock += ANSWER_LIFETIME_MS;
    fake.catalogue = JSON.stringify({ breaches: [] });
    await expect(checkBreached(d, [])).rejects.toThrow(UNEXPECTED_CATALOGUE);
    await expect(
      checkBreached(deps({ catalogueOrigin: "http://127.0.0.1:9" }), []),
    ).rejects.toThrow(COULDNT_CHECK);
  });
});
