import { describe, expect, it } from "vitest";
import { msToNextSecond } from "./otp-display";

describe("one-time code timing", () => {
  it("ticks just after each second turns", () => {
    expect(msToNextSecond(10_000)).toBe(1000);
    expect(msToNextSecond(10_999)).toBe(1);
    expect(msToNextSecond(10_001)).toBe(999);
  });
});
