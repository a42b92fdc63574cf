import { Star } from "lucide-react";
import { memo } from "react";
import type { DecryptedItem } from "../vault/engine-api";
import { CategoryGlyph } from "./CategoryGlyph";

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
      <CategoryGlyph key={item.overview.category} category={item.overview.category} />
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
