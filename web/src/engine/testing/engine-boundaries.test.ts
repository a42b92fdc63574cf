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

describe("engine boundaries", () => {
  const production = sourceFiles(srcDir).filter((file) => !file.endsWith(".test.ts") && !file.includes("/engine/testing/"));

  it("keeps the low-iteration test entry points out of production code", () => {
    const offenders = production.filter((file) => /from\s+["'][^"']*\/testing\//.test(readFileSync(file, "utf8")));
    expect(offenders.map((file) => relative(srcDir, file))).toEqual([]);
  });

  it("reaches the platform's cryptography only through crypto/primitives.ts", () => {
    const offenders = production.filter(
      (file) => !file.endsWith("crypto/primitives.ts") && /crypto\.subtle|getRandomValues|randomUUID/.test(readFileSync(file, "utf8")),
    );
    expect(offenders.map((file) => relative(srcDir, file))).toEqual([]);
  });
});
