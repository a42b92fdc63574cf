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
import { flushSync } from "react-dom";
import type { DecryptedItem, VaultSummary } from "../vault/engine-api";
import { secondLine, type Section } from "./item-filter";
import { ItemRowContent } from "./ItemRowContent";
import { ListLayout, ROW_HEIGHT } from "./list-layout";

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

/**
 * Rows drawn beyond each edge of the view. The rows follow the scroll before each frame is
 * painted, so a few are enough, and every one more is laid out again by each keystroke that
 * changes the result.
 */
const OVERSCAN = 2;

interface Range {
  first: number;
  last: number;
}

function rangeIn(layout: ListLayout, top: number, height: number): Range {
  if (layout.count === 0) return { first: 0, last: -1 };
  const from = Math.max(0, Math.min(top, layout.height - height));
  return {
    first: Math.max(0, layout.indexAt(from) - OVERSCAN),
    last: Math.min(layout.count - 1, layout.indexAt(from + height) + OVERSCAN),
  };
}

/**
 * The item list: only the rows in view are in the page, so ten thousand items scroll and
 * filter as fast as ten. One focus stop; arrow keys move the active row, Enter opens it.
 * Memoised: a keystroke redraws it only once its filtered sections are ready.
 */
export const ItemList = memo(function ItemList({
  sections,
  vaults,
  allVaults,
  selectedId,
  onOpen,
  onLeaveTop,
  ref,
}: ItemListProps) {
  const layout = useMemo(() => new ListLayout(sections), [sections]);
  const scroller = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 0 });
  const [activeId, setActiveId] = useState<string | null>(null);
  const range = rangeIn(layout, view.top, view.height);
  const shown = useRef(range);
  useLayoutEffect(() => {
    shown.current = range;
  });

  // The rows follow the scroll before the frame is painted, not a frame later.
  const follow = useCallback(() => {
    const el = scroller.current;
    if (el === null) return;
    const next = { top: el.scrollTop, height: el.clientHeight };
    const wanted = rangeIn(layoutRef.current, next.top, next.height);
    if (wanted.first === shown.current.first && wanted.last === shown.current.last) return;
    flushSync(() => {
      setView(next);
    });
  }, []);
  const layoutRef = useRef(layout);
  useLayoutEffect(() => {
    layoutRef.current = layout;
  });
  useLayoutEffect(() => {
    const el = scroller.current;
    if (el === null) return;
    setView({ top: el.scrollTop, height: el.clientHeight });
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      setView({ top: el.scrollTop, height: el.clientHeight });
    });
    observer.observe(el);
    return () => {
      observer.disconnect();
    };
  }, []);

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
    const own = activeId === null ? -1 : layout.indexOf(activeId);
    if (own >= 0) return own;
    const selected = selectedId === null ? -1 : layout.indexOf(selectedId);
    return selected >= 0 ? selected : layout.firstItem();
  }, [layout, activeId, selectedId]);

  const scrollTo = (index: number) => {
    const el = scroller.current;
    if (el === null) return;
    const top = layout.top(index);
    const bottom = top + layout.size(index);
    if (top < el.scrollTop) el.scrollTop = top;
    else if (bottom > el.scrollTop + el.clientHeight) el.scrollTop = bottom - el.clientHeight;
  };

  const move = (to: number) => {
    const step = to > activeRow ? 1 : -1;
    let i = to;
    while (i >= 0 && i < layout.count && layout.row(i)?.kind !== "item") i += step;
    if (i < 0 || i >= layout.count) return false;
    const row = layout.row(i);
    if (row?.kind === "item") setActiveId(row.item.id);
    scrollTo(i);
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
      PageDown: () => move(Math.min(layout.count - 1, activeRow + page)),
      PageUp: () => move(Math.max(0, activeRow - page)),
      Home: () => move(0),
      End: () => move(layout.count - 1),
      Enter: () => {
        const row = layout.row(activeRow);
        if (row?.kind === "item") onOpen(row.item.id);
      },
    };
    const action = handled[e.key];
    if (action) {
      e.preventDefault();
      action();
    }
  };

  const rows = [];
  for (let index = range.first; index <= range.last; index++) {
    const row = layout.row(index);
    if (row === undefined) continue;
    const start = layout.top(index);
    if (row.kind === "header") {
      rows.push(
        <div
          key={row.key}
          className="item-list-header"
          role="presentation"
          style={{ transform: `translateY(${start}px)` }}
        >
          {row.title}
        </div>,
      );
    } else {
      rows.push(
        <ItemRow
          key={row.key}
          item={row.item}
          index={index}
          start={start}
          sub={secondLine(row.item, vaults, allVaults)}
          selected={row.item.id === selectedId}
          active={index === activeRow}
          onPress={press}
        />,
      );
    }
  }

  return (
    <div
      ref={scroller}
      className="item-list"
      role="listbox"
      aria-label="Items"
      tabIndex={0}
      aria-activedescendant={activeRow >= 0 ? `item-row-${activeRow}` : undefined}
      onKeyDown={onKeyDown}
      onScroll={follow}
    >
      <div className="item-list-inner" style={{ height: layout.height }}>
        {rows}
      </div>
    </div>
  );
});

interface ItemRowProps {
  item: DecryptedItem;
  index: number;
  start: number;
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
      style={{ transform: `translateY(${start}px)` }}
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
