import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { EmptyState, Skeleton } from "../components";
import type { DecryptedItem } from "../vault/engine-api";
import { useVaultData } from "../vault/vault-context";
import { ItemRowContent } from "../frame/ItemRowContent";

export interface CollectionPageProps {
  title: string;
  lead: string;
  actions?: ReactNode;
  items: readonly DecryptedItem[];
  empty: { icon: LucideIcon; title: string; text: string };
  /** The row's second line. */
  describe: (item: DecryptedItem) => string;
  /** The row's own buttons. */
  rowActions: (item: DecryptedItem) => ReactNode;
  onOpen: (id: string) => void;
}

/** A titled page of item rows with their own actions: the Trash and the Archive. */
export function CollectionPage({
  title,
  lead,
  actions,
  items,
  empty,
  describe,
  rowActions,
  onOpen,
}: CollectionPageProps) {
  const data = useVaultData();
  return (
    <section className="page" aria-labelledby="page-title">
      <header className="page-header">
        <div className="page-heading">
          <h1 id="page-title">{title}</h1>
          <p className="muted">{lead}</p>
        </div>
        {actions !== undefined && <div className="page-actions">{actions}</div>}
      </header>
      {data.status !== "ready" ? (
        <Skeleton rows={4} />
      ) : items.length === 0 ? (
        <EmptyState icon={empty.icon} title={empty.title}>
          {empty.text}
        </EmptyState>
      ) : (
        <ul className="collection" aria-label={title}>
          {items.map((item) => {
            return (
              <li key={item.id} className="collection-row">
                <button
                  type="button"
                  className="collection-open"
                  onClick={() => {
                    onOpen(item.id);
                  }}
                >
                  <ItemRowContent item={item} sub={describe(item)} />
                </button>
                <span className="collection-actions">{rowActions(item)}</span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
