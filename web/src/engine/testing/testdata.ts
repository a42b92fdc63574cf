/** Reads the shared reference data in place (never copied into the project). Test-only. */
import { existsSync, readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../../..");
export const TESTDATA_DIR = resolve(repoRoot, "../shared/testdata");

/** Parsed JSON of a vectors file (callers state its shape), or null when the shared folder is absent. */
export function loadVectors(name: string): unknown {
  const file = resolve(TESTDATA_DIR, "vectors", name);
  if (!existsSync(file)) {
    console.warn(`skipping: reference vectors not found at ${file}`);
    return null;
  }
  return JSON.parse(readFileSync(file, "utf8"));
}
