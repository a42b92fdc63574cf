import { Star } from "lucide-react";
import { createElement, memo } from "react";
import type { DecryptedItem } from "../vault/engine-api";
import { categoryIcon } from "./category-icons";

/** An item's symbol, title (with its star) and second line: one look in every list. */
export const ItemRowContent = memo(function ItemRowContent({
  item,
  sub,
}: {
  item: DecryptedItem;
  sub: string;
}) {
  return (
    <>
      <span className="item-row-icon" aria-hidden="true">
        {createElement(categoryIcon(item.overview.category), { size: 20 })}
      </span>
      <span className="item-row-text">
        <span className="item-row-title">
          <span className="item-row-title-text">{item.overview.title}</span>
          {item.overview.favorite === true && (
            <Star size={12} className="item-row-star" aria-label="Favorite" />
          )}
        </span>
        <span className="item-row-sub">{sub}</span>
      </span>
    </>
  );
});
