import { describe, expect, it } from "vitest";
import { codeHalves } from "./code-halves";

describe("one-time code halves", () => {
  it.each([
    ["123456", "123", "456"],
    ["1234567", "1234", "567"],
    ["12345678", "1234", "5678"],
    ["12345", "123", "45"],
    ["1", "1", ""],
    ["", "", ""],
  ])("%s reads as %s and %s", (code, first, second) => {
    expect(codeHalves(code)).toEqual([first, second]);
  });
});
