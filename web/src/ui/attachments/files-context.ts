import { useEngine } from "../vault/vault-context";
import type { Engine, EngineWithFiles } from "../vault/engine-api";

// Keyed by engine so a window (or a test) with another engine never reaches these calls.
const withFilesByEngine = new WeakMap<Engine, EngineWithFiles>();

export function provideFiles(withFiles: EngineWithFiles): void {
  withFilesByEngine.set(withFiles.engine, withFiles);
}

/** Attachment, import and backup calls of the window's engine; null when it was built without them. */
export function useFiles(): EngineWithFiles | null {
  return withFilesByEngine.get(useEngine()) ?? null;
}
