import type { DecryptedItem } from "../vault/engine-api";
import type { Section } from "./item-filter";

export const HEADER_HEIGHT = 32;
export const ROW_HEIGHT = 48;

export type Row =
  | { kind: "header"; title: string; key: string }
  | { kind: "item"; item: DecryptedItem; key: string };

interface Block {
  /** Index of the block's first row (its header, if it has one). */
  first: number;
  top: number;
  header: string | null;
  items: readonly DecryptedItem[];
}

/**
 * Where each row of the list sits. Rows have fixed heights, so a position is worked out from
 * the few sections instead of from one entry per item: a new result costs nothing to lay out.
 */
export class ListLayout {
  readonly count: number;
  readonly height: number;
  private readonly blocks: Block[] = [];

  constructor(sections: readonly Section[]) {
    let first = 0;
    let top = 0;
    for (const s of sections) {
      this.blocks.push({ first, top, header: s.title, items: s.items });
      const header = s.title === null ? 0 : 1;
      first += header + s.items.length;
      top += header * HEADER_HEIGHT + s.items.length * ROW_HEIGHT;
    }
    this.count = first;
    this.height = top;
  }

  private blockOf(index: number): Block | undefined {
    let found: Block | undefined;
    for (const b of this.blocks) if (b.first <= index) found = b;
    return index >= 0 && index < this.count ? found : undefined;
  }

  row(index: number): Row | undefined {
    const b = this.blockOf(index);
    if (b === undefined) return undefined;
    let at = index - b.first;
    if (b.header !== null) {
      if (at === 0) return { kind: "header", title: b.header, key: `header:${b.header}` };
      at--;
    }
    const item = b.items[at];
    if (item === undefined) return undefined;
    // A favourite shows twice, under "Favorites" and under "All items"; elsewhere a row is its
    // item's, so it stays the same row when a search or the full list moves it.
    return { kind: "item", item, key: b.header === "Favorites" ? `favorite:${item.id}` : item.id };
  }

  top(index: number): number {
    const b = this.blockOf(index);
    if (b === undefined) return index <= 0 ? 0 : this.height;
    const at = index - b.first;
    if (b.header === null) return b.top + at * ROW_HEIGHT;
    return at === 0 ? b.top : b.top + HEADER_HEIGHT + (at - 1) * ROW_HEIGHT;
  }

  size(index: number): number {
    return this.row(index)?.kind === "header" ? HEADER_HEIGHT : ROW_HEIGHT;
  }

  /** The row at a distance from the top of the list, clamped to the rows there are. */
  indexAt(y: number): number {
    if (this.count === 0) return 0;
    let found = this.blocks[0] as Block;
    for (const b of this.blocks) if (b.top <= y) found = b;
    let at = y - found.top;
    let index = found.first;
    if (found.header !== null) {
      if (at < HEADER_HEIGHT) return index;
      at -= HEADER_HEIGHT;
      index++;
    }
    return Math.max(0, Math.min(this.count - 1, index + Math.floor(at / ROW_HEIGHT)));
  }

  /** The first row of an item, or -1. */
  indexOf(id: string): number {
    for (const b of this.blocks) {
      const at = b.items.findIndex((i) => i.id === id);
      if (at >= 0) return b.first + (b.header === null ? 0 : 1) + at;
    }
    return -1;
  }

  firstItem(): number {
    for (const b of this.blocks)
      if (b.items.length > 0) return b.first + (b.header === null ? 0 : 1);
    return -1;
  }
}
