import { describe, expect, it } from "vitest";
import { healthItem } from "../testing/health-items";
import { vaultHealth } from "./vault-health";

const STRONG = (n: number) => `k3#Vq9!mZ7@wX${n}pL2$rT8`;

describe("vault health score", () => {
  it("scores a table of weak, reused, unsecured, exposed, breached and two-factor items", () => {
    const a = healthItem({ title: "A", password: "password1" });
    const b = healthItem({ title: "B", password: "password1" });
    const c = healthItem({
      title: "C",
      password: STRONG(1),
      urls: ["HTTP://intranet.example.org", "http://other.example.org"],
    });
    const d = healthItem({
      title: "D",
      password: STRONG(2),
      urls: ["https://www.github.com/login"],
    });
    const e = healthItem({
      title: "E",
      password: STRONG(3),
      urls: ["https://accounts.google.com"],
      totp: "JBSWY3DPEHPK3PXP",
    });
    const f = healthItem({ title: "F", password: STRONG(4) });
    const g = healthItem({ title: "G", password: STRONG(5), urls: ["https://shop.example.com"] });
    const trashed = healthItem({
      title: "T",
      password: "password1",
      urls: ["http://github.com"],
      trashed: true,
    });
    const archived = healthItem({ title: "R", password: "123456", archived: true });
    const note = healthItem({ title: "N", category: "note" });
    const router = healthItem({
      title: "K",
      password: STRONG(6),
      urls: ["https://192.168.1.1", "app:github.com"],
    });
    const findings = [
      { kind: "exposed" as const, itemId: f.id, detail: "Seen 3 times in data breaches" },
      {
        kind: "breached" as const,
        itemId: g.id,
        detail: "Change this password: the site reported a breach on Jan 2, 2026",
      },
      { kind: "exposed" as const, itemId: trashed.id, detail: "Seen 9 times in data breaches" },
    ];
    const health = vaultHealth([a, b, c, d, e, f, g, trashed, archived, note, router], findings);

    expect(health.issues.map((i) => [i.kind, i.title, i.detail])).toEqual([
      ["weak", "A", "Very weak password"],
      ["weak", "B", "Very weak password"],
      ["reused", "A", "Same password as 1 other item"],
      ["reused", "B", "Same password as 1 other item"],
      ["insecure-url", "C", "Saved site uses http://"],
      ["exposed", "F", "Seen 3 times in data breaches"],
      ["breached", "G", "Change this password: the site reported a breach on Jan 2, 2026"],
      ["twofa", "D", "github.com supports one-time codes"],
    ]);
    expect(health.counts).toEqual({
      weak: 2,
      reused: 2,
      "insecure-url": 1,
      exposed: 1,
      breached: 1,
      twofa: 1,
    });
    expect(health.checked).toBe(9);
    // A, B, C, F and G weigh 1 each and D a fifth: 100 × (1 - 5.2 / 9) = 42.2.
    expect(health.score).toBe(42);
  });

  it.each([
    ["no live items", [], 100],
    [
      "five two-factor-only items cost one item",
      Array.from({ length: 5 }, (_, i) => ({
        password: STRONG(i),
        urls: [`https://mail${i}.google.com`],
      })),
      80,
    ],
    [
      "one two-factor-only item of two",
      [{ password: STRONG(1), urls: ["https://gitlab.com"] }, { password: STRONG(2) }],
      90,
    ],
    [
      "a weak item that also offers codes weighs 1",
      [{ password: "qwerty", urls: ["https://gitlab.com"] }, { password: STRONG(2) }],
      50,
    ],
    [
      "three sharing one strong password",
      [
        { password: STRONG(1) },
        { password: STRONG(1) },
        { password: STRONG(1) },
        { password: STRONG(2) },
      ],
      25,
    ],
  ])("%s", (_, shapes, score) => {
    expect(vaultHealth(shapes.map(healthItem)).score).toBe(score);
  });

  it("names the group size of a reused password and skips items that have a code", () => {
    const items = [
      { password: STRONG(1) },
      { password: STRONG(1) },
      {
        password: STRONG(1),
        urls: ["https://gitlab.com"],
        totp: " otpauth://totp/x?secret=JBSWY3DPEHPK3PXP ",
      },
    ].map(healthItem);
    const health = vaultHealth(items);
    expect(health.issues.map((i) => i.detail)).toEqual(
      Array(3).fill("Same password as 2 other items"),
    );
    expect(health.counts.twofa).toBe(0);
  });
});
