import type { DecryptedItem } from "../records/types";

export interface DecryptedEntry {
  encOverview: string;
  encDetails: string;
  item: DecryptedItem;
}

/** Item id to the last decrypted result and the ciphertexts it came from; counts its changes. */
export class DecryptedCache extends Map<string, DecryptedEntry> {
  generation = 0;
  onChange: (() => void) | null = null;

  override set(id: string, entry: DecryptedEntry): this {
    super.set(id, entry);
    this.changed();
    return this;
  }

  override delete(id: string): boolean {
    const had = super.delete(id);
    if (had) this.changed();
    return had;
  }

  override clear(): void {
    super.clear();
    this.generation += 1;
  }

  private changed(): void {
    this.generation += 1;
    this.onChange?.();
  }
}
