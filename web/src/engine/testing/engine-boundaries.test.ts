import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const srcDir = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) ? [path] : [];
  });
}

// Which folder may import which is eslint's job (eslint.config.js); these look inside the code.
describe("engine boundaries", () => {
  const production = sourceFiles(srcDir).filter(
    (file) => !file.endsWith(".test.ts") && !file.includes("/engine/testing/"),
  );

  it("reaches the platform's cryptography only through crypto/primitives.ts", () => {
    const offenders = production.filter(
      (file) =>
        !file.endsWith("crypto/primitives.ts") &&
        /crypto\.subtle|getRandomValues|randomUUID/.test(readFileSync(file, "utf8")),
    );
    expect(offenders.map((file) => relative(srcDir, file))).toEqual([]);
  });

  it("names no other system in the texts users read: they say computer, system keyring, password", () => {
    const otherSystem = /["'`][^"'`\n]*\b(macOS|Mac|Touch ID|[Kk]eychain|Apple)\b/;
    // Device names read from another device's user agent name that device's system.
    const namesDevices = new Set(["ui/onboarding/account-rules.ts"]);
    const offenders = production.filter(
      (file) =>
        !namesDevices.has(relative(srcDir, file)) && otherSystem.test(readFileSync(file, "utf8")),
    );
    expect(offenders.map((file) => relative(srcDir, file))).toEqual([]);
  });
});
