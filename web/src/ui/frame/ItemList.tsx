import { useVirtualizer } from "@tanstack/react-virtual";
import {
  memo,
  useCallback,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type Ref,
} from "react";
import type { DecryptedItem, VaultSummary } from "../vault/engine-api";
import { secondLine, type Section } from "./item-filter";
import { ItemRowContent } from "./ItemRowContent";

type Row =
  | { kind: "header"; title: string; key: string }
  | { kind: "item"; item: DecryptedItem; key: string };

export interface ItemListHandle {
  focus(): void;
}

export interface ItemListProps {
  sections: readonly Section[];
  vaults: readonly VaultSummary[];
  allVaults: boolean;
  selectedId: string | null;
  onOpen: (id: string) => void;
  /** Arrow up from the first row goes back to the search field. */
  onLeaveTop?: () => void;
  ref?: Ref<ItemListHandle>;
}

const HEADER_HEIGHT = 32;
const ROW_HEIGHT = 48;

function flatten(sections: readonly Section[]): Row[] {
  const rows: Row[] = [];
  // A favourite is listed twice, under "Favorites" and under "All items": the section tells
  // its two rows apart.
  sections.forEach((s, n) => {
    if (s.title !== null) rows.push({ kind: "header", title: s.title, key: `${n}` });
    for (const item of s.items) rows.push({ kind: "item", item, key: `${n}:${item.id}` });
  });
  return rows;
}

/**
 * The item list: only the rows in view are in the page, so ten thousand items scroll and
 * filter as fast as ten. One focus stop; arrow keys move the active row, Enter opens it.
 */
export function ItemList({
  sections,
  vaults,
  allVaults,
  selectedId,
  onOpen,
  onLeaveTop,
  ref,
}: ItemListProps) {
  const rows = useMemo(() => flatten(sections), [sections]);
  const scroller = useRef<HTMLDivElement>(null);
  const [activeId, setActiveId] = useState<string | null>(null);
  // Keyed by item, so a row keeps its rendered content when the list shifts under it (a save,
  // a sync, a filter), and stable, because the virtualiser re-measures every row when it changes.
  const rowKey = useCallback((i: number) => rows[i]?.key ?? i, [rows]);
  // The virtualiser re-renders the list itself; the compiler need not memoise this component.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (i) => (rows[i]?.kind === "header" ? HEADER_HEIGHT : ROW_HEIGHT),
    getItemKey: rowKey,
    overscan: 8,
  });
  // One handler for every row, so memoised rows are not redrawn for a new closure.
  const latestOpen = useRef(onOpen);
  useLayoutEffect(() => {
    latestOpen.current = onOpen;
  });
  const press = useCallback((id: string) => {
    setActiveId(id);
    latestOpen.current(id);
  }, []);

  useImperativeHandle(ref, () => ({
    focus: () => {
      scroller.current?.focus();
    },
  }));

  // The active row follows the open item, or the first item when the list changes under it.
  const activeRow = useMemo(() => {
    const find = (id: string | null) =>
      id === null ? -1 : rows.findIndex((r) => r.kind === "item" && r.item.id === id);
    const own = find(activeId);
    if (own >= 0) return own;
    const selected = find(selectedId);
    return selected >= 0 ? selected : rows.findIndex((r) => r.kind === "item");
  }, [rows, activeId, selectedId]);

  const move = (to: number) => {
    const step = to > activeRow ? 1 : -1;
    let i = to;
    while (i >= 0 && i < rows.length && rows[i]?.kind !== "item") i += step;
    if (i < 0 || i >= rows.length) return false;
    const row = rows[i];
    if (row?.kind === "item") setActiveId(row.item.id);
    virtualizer.scrollToIndex(i, { align: "auto" });
    return true;
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const page = Math.max(
      1,
      Math.floor((scroller.current?.clientHeight ?? ROW_HEIGHT) / ROW_HEIGHT) - 1,
    );
    const handled: Record<string, () => unknown> = {
      ArrowDown: () => move(activeRow + 1),
      ArrowUp: () => {
        if (!move(activeRow - 1)) onLeaveTop?.();
      },
      PageDown: () => move(Math.min(rows.length - 1, activeRow + page)),
      PageUp: () => move(Math.max(0, activeRow - page)),
      Home: () => move(0),
      End: () => move(rows.length - 1),
      Enter: () => {
        const row = rows[activeRow];
        if (row?.kind === "item") onOpen(row.item.id);
      },
    };
    const action = handled[e.key];
    if (action) {
      e.preventDefault();
      action();
    }
  };

  return (
    <div
      ref={scroller}
      className="item-list"
      role="listbox"
      aria-label="Items"
      tabIndex={0}
      aria-activedescendant={activeRow >= 0 ? `item-row-${activeRow}` : undefined}
      onKeyDown={onKeyDown}
    >
      <div className="item-list-inner" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((v) => {
          const row = rows[v.index];
          if (row === undefined) return null;
          const style = { transform: `translateY(${v.start}px)`, height: v.size };
          if (row.kind === "header") {
            return (
              <div key={v.key} className="item-list-header" role="presentation" style={style}>
                {row.title}
              </div>
            );
          }
          return (
            <ItemRow
              key={v.key}
              item={row.item}
              index={v.index}
              start={v.start}
              size={v.size}
              sub={secondLine(row.item, vaults, allVaults)}
              selected={row.item.id === selectedId}
              active={v.index === activeRow}
              onPress={press}
            />
          );
        })}
      </div>
    </div>
  );
}

interface ItemRowProps {
  item: DecryptedItem;
  index: number;
  start: number;
  size: number;
  sub: string;
  selected: boolean;
  active: boolean;
  onPress: (id: string) => void;
}

/** A row redraws only when what it shows changes; scrolling moves it by transform alone. */
const ItemRow = memo(function ItemRow({
  item,
  index,
  start,
  size,
  sub,
  selected,
  active,
  onPress,
}: ItemRowProps) {
  return (
    <div
      id={`item-row-${index}`}
      role="option"
      aria-selected={selected}
      data-active={active || undefined}
      className="item-row"
      style={{ transform: `translateY(${start}px)`, height: size }}
      onClick={() => {
        onPress(item.id);
      }}
    >
      <ItemRowContent item={item} sub={sub} />
      {item.pending && (
        <span className="pending-dot" title="Not synced yet" aria-label="Not synced yet" />
      )}
    </div>
  );
});
