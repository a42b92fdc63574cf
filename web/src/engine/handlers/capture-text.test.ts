import { describe, expect, it } from "vitest";
import {
  capturePreview,
  capturedValue,
  cleanCapturedText,
  guessCaptureKind,
  type CaptureKind,
} from "./capture-text";

const PEM = [
  "-----BEGIN OPENSSH PRIVATE KEY-----",
  "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW",
  "QyNTUxOQAAACDr3yR0WQhq0zFmQdH6TVC3Vxw5aVZkRkMSNsw5wQ9LqwAAAJjp3qU16d6l",
  "AAAAC3NzaC1lZDI1NTE5AAAAIOvfJHRZCGrTMWZB0fpNULdXHDlpVmRGQxI2zDnBD0urAA",
  "-----END OPENSSH PRIVATE KEY-----",
].join("\n");

describe("guessing what was selected", () => {
  const cases: [string, string, CaptureKind][] = [
    [
      "four lines of short codes",
      "abcd-1234\n  ef56-7890 \n\nGH12-ij34\nkl56-mn78",
      "recoveryCodes",
    ],
    [
      "codes with inner spaces, one per line",
      "1234 5678\n2345 6789\n3456 7890\n4567 8901",
      "recoveryCodes",
    ],
    [
      "eight codes on one line",
      "a1b2c3 d4e5f6 g7h8i9 j0k1l2 m3n4o5 p6q7r8 s9t0u1 v2w3x4",
      "recoveryCodes",
    ],
    ["a PEM key", PEM, "secretKey"],
    ["only three codes", "abcd-1234\nef56-7890\ngh12-ij34", "secretKey"],
    ["a code too short", "abcd-1234\nef5\ngh12-ij34\nkl56-mn78", "secretKey"],
    ["a code ending in a hyphen", "abcd-1234\nef56-7890-\ngh12-ij34\nkl56-mn78", "secretKey"],
    ["a code with a symbol", "abcd-1234\nef56_7890\ngh12-ij34\nkl56-mn78", "secretKey"],
    ["a code of 41 characters", `abcd-1234\n${"a".repeat(41)}\ngh12-ij34\nkl56-mn78`, "secretKey"],
    ["one long token", "sk_live_51HxQ2eKJ8f9g0h1i2j3k4l5m6n7o8p9", "secretKey"],
  ];
  it.each(cases)("%s", (_name, text, kind) => {
    expect(guessCaptureKind(text)).toBe(kind);
  });
});

describe("the masked preview", () => {
  const cases: [string, CaptureKind, string][] = [
    ["a\nb\nc", "recoveryCodes", "3 codes"],
    ["abcd-1234", "recoveryCodes", "1 code"],
    ["abc", "secretKey", "•••"],
    ["abcdefgh", "secretKey", "••••••••"],
    ["abcdefghi", "secretKey", "abcd•••hi (9 characters)"],
    ["sk_live_0123456789abcdefXY", "secretKey", "sk_l••••••••••••XY (26 characters)"],
    ["ab  cd\n\tefgh ij", "secretKey", "ab c•••••••ij (13 characters)"],
    ["😀😀😀😀x😀😀😀😀", "secretKey", "😀😀😀😀•••😀😀 (9 characters)"],
  ];
  it.each(cases)("%j as %s", (text, kind, preview) => {
    expect(capturePreview(text, kind)).toBe(preview);
  });

  it("never shows more than six characters of a long key", () => {
    const key = "Q".repeat(3) + "x".repeat(200) + "ZZ";
    const shown = capturePreview(key, "secretKey").replace(/ \(\d+ characters\)$/, "");
    expect(shown.replace(/•/g, "")).toHaveLength(6);
    expect(shown).toContain("•".repeat(12));
  });
});

describe("cleaning the selection", () => {
  it.each([
    ["crlf and cr become lf, ends trimmed", "  a\r\nb\rc \n", "a\nb\nc"],
    ["zero-width and direction marks go", "ab\u200bc\u202ed\ufeff", "abcd"],
    ["tabs stay", "a\tb", "a\tb"],
    ["16384 characters are fine", "k".repeat(16384), "k".repeat(16384)],
  ])("%s", (_name, raw, clean) => {
    expect(cleanCapturedText(raw)).toBe(clean);
  });

  it.each([
    ["empty", ""],
    ["only invisible and spaces", " \u200b\u2060 \n"],
    ["too long", "k".repeat(16385)],
    ["a NUL inside", "ab\u0000cd"],
    ["an escape inside", "ab\u001b[31mcd"],
    ["a C1 control inside", "ab\u0085cd"],
    ["not text", 42],
  ])("refuses %s", (_name, raw) => {
    expect(cleanCapturedText(raw)).toBeNull();
  });

  it("stores recovery codes one per line", () => {
    expect(capturedValue(" aaaa-1111  bbbb-2222\tcccc-3333 dddd-4444", "recoveryCodes")).toBe(
      "aaaa-1111\nbbbb-2222\ncccc-3333\ndddd-4444",
    );
    expect(capturedValue("aaaa-1111\n  bbbb 2222 \n\ncccc", "recoveryCodes")).toBe(
      "aaaa-1111\nbbbb 2222\ncccc",
    );
    expect(capturedValue("key with  spaces", "secretKey")).toBe("key with  spaces");
  });
});
