import type { ImportedItem } from "./import-types";
import type { ImportDeps, ImportOptions, ImportSummary } from "./import-deps";

const CHUNK = 500;

function reasonOf(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** One import's bookkeeping: progress, cancelling and the summary. */
export class ImportRun {
  readonly summary: ImportSummary = { imported: 0, skipped: 0, refused: [], cancelled: false };
  private done = 0;

  constructor(
    private readonly deps: ImportDeps,
    private readonly options: ImportOptions,
    private readonly total: number,
  ) {
    options.onProgress?.({ done: 0, total });
  }

  /** False once the caller cancelled; nothing more is saved after that. */
  goOn(): boolean {
    if (this.options.signal?.aborted === true) this.summary.cancelled = true;
    return !this.summary.cancelled;
  }

  advance(count = 1): void {
    this.done += count;
    this.options.onProgress?.({ done: this.done, total: this.total });
  }

  refuse(title: string, e: unknown): void {
    this.summary.refused.push({ title, reason: reasonOf(e) });
  }

  /** Saves items without files a chunk at a time, so progress moves and a cancel takes effect soon. */
  async saveBatch(vaultId: string, items: readonly ImportedItem[]): Promise<string[]> {
    const ids: string[] = [];
    for (let at = 0; at < items.length && this.goOn(); at += CHUNK) {
      const chunk = items.slice(at, at + CHUNK);
      ids.push(...(await this.deps.saveNew(vaultId, chunk)));
      this.summary.imported += chunk.length;
      this.advance(chunk.length);
    }
    return ids;
  }
}
