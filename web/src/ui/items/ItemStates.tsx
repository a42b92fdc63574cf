import { FileQuestion } from "lucide-react";
import { EmptyState, Skeleton } from "../components";
import { GONE_TEXT, GONE_TITLE } from "./item-view-model";

/** While the first listing after an unlock arrives: the item's shape, not a spinner. */
export function ItemLoading() {
  return (
    <section className="item-view" aria-busy="true" aria-label="Loading item">
      <Skeleton rows={4} />
    </section>
  );
}

/** An item that was moved or deleted, here or on another device. */
export function ItemGone() {
  return (
    <section className="item-view item-view-empty">
      <EmptyState icon={FileQuestion} title={GONE_TITLE}>
        {GONE_TEXT}
      </EmptyState>
    </section>
  );
}
