import { createElement, useLayoutEffect, useRef } from "react";
import { categoryIcon } from "./category-icons";

/** Each category's icon as React first drew it, ready to copy. */
const drawn = new Map<string, Node>();

/**
 * A category's icon in a list row. Most keystrokes in the search bring new rows, and React
 * building an icon's SVG cost more than the rest of the row: the first icon of a category is
 * drawn by React and kept, every later one is a copy of it.
 * Give it `key={category}`: it draws one category for its whole life.
 */
export function CategoryGlyph({ category }: { category: string }) {
  const host = useRef<HTMLSpanElement>(null);
  const copy = drawn.get(category);
  useLayoutEffect(() => {
    const el = host.current;
    if (el === null) return;
    if (copy !== undefined) el.replaceChildren(copy.cloneNode(true));
    else if (el.firstChild !== null) drawn.set(category, el.firstChild.cloneNode(true));
  }, [category, copy]);
  return (
    <span ref={host} className="item-row-icon" aria-hidden="true">
      {copy === undefined && createElement(categoryIcon(category), { size: 20 })}
    </span>
  );
}
