import { describe, expect, it } from "vitest";
import { emptiedTrash, emptyTrashQuestion } from "../collections/collection-texts";
import { selectScreen } from "../screens/select-screen";
import type { EngineState } from "../vault/engine-api";
import { canVerify, sendCodeLabel } from "../verify/verify-texts";
import { canSignIn, deviceName, recoveryKitText } from "./account-rules";

describe("device name", () => {
  it.each([
    { ua: "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)", out: "iOS · web" },
    { ua: "Mozilla/5.0 (Linux; Android 14)", out: "Android · web" },
    { ua: "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", out: "Mac · web" },
    { ua: "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", out: "Windows · web" },
    { ua: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", out: "Linux · web" },
    { ua: "curl/8", out: "Device · web" },
  ])("$out", ({ ua, out }) => {
    expect(deviceName(ua)).toBe(out);
  });
});

describe("Recovery Kit", () => {
  it("lays out the kit line by line, with the device-only server text", () => {
    expect(recoveryKitText("me@example.com", null, "A3-ABCDEF")).toBe(
      [
        "OBELIN RECOVERY KIT",
        "===================",
        "",
        "Email:       me@example.com",
        "Server:      none yet (stored on this device only)",
        "Secret Key:  A3-ABCDEF",
        "",
        "Master password: ______________________________",
        "",
        "You need BOTH your Secret Key and your master password to sign in on a new device.",
        "Obelin can't recover either one. Print this or store it somewhere safe and offline.",
        "",
      ].join("\n"),
    );
  });
});

describe("enabling rules", () => {
  it.each([
    { form: { email: "a@b.c", secretKey: "A3-X", password: "p" }, ok: true },
    { form: { email: "", secretKey: "A3-X", password: "p" }, ok: false },
    { form: { email: "a@b.c", secretKey: "", password: "p" }, ok: false },
    { form: { email: "a@b.c", secretKey: "A3-X", password: "" }, ok: false },
  ])("Sign in: $form → $ok", ({ form, ok }) => {
    expect(canSignIn(form)).toBe(ok);
  });

  it.each([
    { method: "totp", code: "123456", sent: false, ok: true },
    { method: "totp", code: "  ", sent: false, ok: false },
    { method: "sms", code: "123456", sent: false, ok: false },
    { method: "sms", code: "123456", sent: true, ok: true },
    { method: "backup", code: "ABCDE-FGHIJ", sent: false, ok: true },
  ] as const)("Verify: $method with $code, sent $sent → $ok", ({ method, code, sent, ok }) => {
    expect(canVerify(method, code, sent)).toBe(ok);
  });

  it.each([
    { hint: null, out: "Send code" },
    { hint: "•••• 42", out: "Send code to •••• 42" },
  ])("$out", ({ hint, out }) => {
    expect(sendCodeLabel(hint)).toBe(out);
  });
});

describe("trash texts", () => {
  it.each([
    {
      count: 1,
      ask: "Permanently delete 1 item on every device? This can't be undone.",
      done: "Deleted 1 item permanently",
    },
    {
      count: 3,
      ask: "Permanently delete 3 items on every device? This can't be undone.",
      done: "Deleted 3 items permanently",
    },
  ])("$count", ({ count, ask, done }) => {
    expect([emptyTrashQuestion(count), emptiedTrash(count)]).toEqual([ask, done]);
  });
});

describe("screen selection", () => {
  const state = (status: EngineState["status"]) => ({ status }) as EngineState;
  it.each([
    { state: null, key: false, out: "busy" },
    { state: state("no-account"), key: false, out: "onboarding" },
    { state: state("unlocked"), key: true, out: "onboarding" },
    { state: state("locked"), key: false, out: "lock" },
    { state: state("unlocked"), key: false, out: "frame" },
  ])("$out", ({ state: s, key, out }) => {
    expect(selectScreen(s, key)).toBe(out);
  });
});
