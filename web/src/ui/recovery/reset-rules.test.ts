import { describe, expect, it } from "vitest";
import { canReset, type ResetForm } from "./reset-rules";

const ready: ResetForm = {
  email: "ann@example.com",
  server: "https://sync.example",
  code: "RC-0000-0000-0000-0000-0000-0000-0000-0000",
  password: "orbit lantern quietly seven",
  confirm: "orbit lantern quietly seven",
};

describe("canReset", () => {
  it.each<[string, Partial<ResetForm>, boolean, boolean]>([
    ["a complete form", {}, true, true],
    ["a code of spaces", { code: "    " }, true, false],
    ["an e-mail without a dot after @", { email: "ann@example" }, true, false],
    ["a nine-character password", { password: "Zq8#vT2!m", confirm: "Zq8#vT2!m" }, true, false],
    [
      "a common ten-character password",
      { password: "password12", confirm: "password12" },
      true,
      false,
    ],
    ["an unconfirmed password", { confirm: "orbit lantern quietly" }, true, false],
    ["a blank server where one is needed", { server: "  " }, true, false],
    ["no server from the lock screen or a device-only vault", { server: "" }, false, true],
  ])("%s", (_, change, needsServer, expected) => {
    expect(canReset({ ...ready, ...change }, needsServer)).toBe(expected);
  });
});
