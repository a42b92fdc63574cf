import { describe, expect, it } from "vitest";
import { relativeTime } from "../frame/relative-time";
import { lastEditedText } from "./item-view-model";

const now = Date.parse("2026-12-14T12:00:00Z");
const ago = (seconds: number) => new Date(now - seconds * 1000).toISOString();

describe("last edited, in relative time", () => {
  it.each([
    [null, "never"],
    ["", "never"],
    ["not a time", "never"],
    [ago(0), "just now"],
    [ago(9.9), "just now"],
    [ago(10), "10s ago"],
    [ago(59), "59s ago"],
    [ago(60), "1m ago"],
    [ago(89), "1m ago"],
    [ago(90), "2m ago"],
    [ago(3599), "60m ago"],
    [ago(3600), "1h ago"],
    [ago(86399), "24h ago"],
    [ago(-30), "just now"],
  ])("%s → %s", (iso, text) => {
    expect(relativeTime(iso, now)).toBe(text);
    expect(lastEditedText(relativeTime(iso, now), true)).toBe(
      `Last edited ${text} · waiting to sync`,
    );
  });

  it("shows the local date after a day", () => {
    expect(relativeTime(ago(86400), now)).toBe(new Date(now - 86400 * 1000).toLocaleDateString());
  });
});
