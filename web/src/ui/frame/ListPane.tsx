import { ArrowUpDown, FolderLock, Import, Lock, Plus, SearchX } from "lucide-react";
import { memo, useCallback, useLayoutEffect, useMemo, useRef, useState, type Ref } from "react";
import { Button, EmptyState, Menu, Select, Skeleton } from "../components";
import type { DecryptedItem, VaultSummary } from "../vault/engine-api";
import type { VaultData } from "../vault/vault-store";
import { liveCategories, ListNarrower, searchableItems, type Filters } from "./item-filter";
import { ItemList, type ItemListHandle } from "./ItemList";
import { SearchField } from "./SearchField";

export type SortOrder = "title" | "updated";

export interface ListPaneProps {
  data: VaultData;
  filters: Filters;
  onFilters: (change: Partial<Filters>) => void;
  sort: SortOrder;
  onSort: (sort: SortOrder) => void;
  wide: boolean;
  selectedId: string | null;
  onOpen: (id: string) => void;
  onNew: () => void;
  onLock: () => void;
  onImport: () => void;
  onArchive: () => void;
  onRetry: () => void;
  searchRef: Ref<HTMLInputElement>;
  listRef: Ref<ItemListHandle>;
  onFocusSearch: () => void;
  onFocusList: () => void;
}

const SORTS = [
  { id: "title", label: "Sort by title" },
  { id: "updated", label: "Sort by last edited" },
] as const;

function byUpdated(a: DecryptedItem, b: DecryptedItem): number {
  return a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0;
}

export function ListPane({
  data,
  filters,
  onFilters,
  sort,
  onSort,
  wide,
  selectedId,
  onOpen,
  onNew,
  onLock,
  onImport,
  onArchive,
  onRetry,
  searchRef,
  listRef,
  onFocusSearch,
  onFocusList,
}: ListPaneProps) {
  const { items, vaults } = data;
  const archived = useMemo(
    () => items.filter((i) => !i.trashed && i.overview.archived === true).length,
    [items],
  );
  const stableOpen = useStable(onOpen);
  const stableNew = useStable(onNew);
  const stableImport = useStable(onImport);
  const stableRetry = useStable(onRetry);
  const stableFocusSearch = useStable(onFocusSearch);
  const stableLock = useStable(onLock);
  const stableSort = useStable(onSort);
  const stableVault = useStable((vault: string) => {
    onFilters({ vault });
  });
  const stableCategory = useStable((category: string) => {
    onFilters({ category });
  });
  const title =
    filters.vault === "all"
      ? "All vaults"
      : (vaults.find((v) => v.id === filters.vault)?.name ?? "All vaults");

  return (
    <section className="list-pane" aria-label="Items">
      <ListHeader
        wide={wide}
        title={title}
        vaults={vaults}
        vault={filters.vault}
        sort={sort}
        onSort={stableSort}
        onVault={stableVault}
        onNew={stableNew}
        onLock={stableLock}
      />
      <div className="list-search">
        <SearchField
          value={filters.query}
          onChange={(query) => {
            onFilters({ query });
          }}
          inputRef={searchRef}
          onKeyDown={(e) => {
            if (e.key === "ArrowDown") {
              e.preventDefault();
              onFocusList();
            }
          }}
        />
      </div>
      {!wide && <CategoryChips items={items} value={filters.category} onChange={stableCategory} />}
      <ListBody
        data={data}
        filters={filters}
        sort={sort}
        selectedId={selectedId}
        onOpen={stableOpen}
        onNew={stableNew}
        onImport={stableImport}
        onRetry={stableRetry}
        onFocusSearch={stableFocusSearch}
        listRef={listRef}
      />
      {!wide && archived > 0 && (
        <div className="list-foot">
          <button type="button" className="link-button" onClick={onArchive}>
            Archive ({archived})
          </button>
        </div>
      )}
    </section>
  );
}

interface ListHeaderProps {
  wide: boolean;
  title: string;
  vaults: readonly VaultSummary[];
  vault: string;
  sort: SortOrder;
  onSort: (sort: SortOrder) => void;
  onVault: (vault: string) => void;
  onNew: () => void;
  onLock: () => void;
}

/** The title or vault choice and the list's actions; memoised, so typing in the search passes it by. */
const ListHeader = memo(function ListHeader({
  wide,
  title,
  vaults,
  vault,
  sort,
  onSort,
  onVault,
  onNew,
  onLock,
}: ListHeaderProps) {
  return (
    <header className="list-header">
      {wide ? (
        <h1 className="list-title">{title}</h1>
      ) : (
        <VaultSelect vaults={vaults} value={vault} onChange={onVault} />
      )}
      <div className="list-actions">
        <Menu
          label="Sort"
          icon={ArrowUpDown}
          actions={SORTS.map((s) => ({ ...s, label: s.id === sort ? `${s.label} ✓` : s.label }))}
          onAction={(id) => {
            onSort(id as SortOrder);
          }}
        />
        <Button variant="primary" icon={Plus} onPress={onNew} iconOnly={!wide}>
          New item
        </Button>
        {!wide && (
          <Button variant="quiet" icon={Lock} iconOnly onPress={onLock}>
            Lock
          </Button>
        )}
      </div>
    </header>
  );
});

/**
 * A handler that keeps one identity while calling the newest one given, so the memoised list
 * body sits out renders that only bring new closures.
 */
function useStable<A extends unknown[]>(handler: (...args: A) => void): (...args: A) => void {
  const latest = useRef(handler);
  useLayoutEffect(() => {
    latest.current = handler;
  });
  return useCallback((...args: A) => {
    latest.current(...args);
  }, []);
}

interface ListBodyProps {
  data: VaultData;
  filters: Filters;
  sort: SortOrder;
  selectedId: string | null;
  onOpen: (id: string) => void;
  onNew: () => void;
  onImport: () => void;
  onRetry: () => void;
  onFocusSearch: () => void;
  listRef: Ref<ItemListHandle>;
}

/**
 * The list under the search field, memoised so that renders which change none of its inputs
 * pass it by. It filters in the keystroke's own render: narrowing keeps that to a few
 * milliseconds at 10,000 items, while a deferred render cost the list a frame of its own.
 */
const ListBody = memo(function ListBody({
  data,
  filters,
  sort,
  selectedId,
  onOpen,
  onNew,
  onImport,
  onRetry,
  onFocusSearch,
  listRef,
}: ListBodyProps) {
  const { items, vaults } = data;
  const ordered = useMemo(
    () => (sort === "updated" ? [...items].sort(byUpdated) : items),
    [items, sort],
  );
  // Search texts once per listing or sort order, not once per keystroke.
  const source = useMemo(() => searchableItems(ordered), [ordered]);
  // The last result, so that typing on narrows it rather than searching everything again.
  const [narrower] = useState(() => new ListNarrower());
  const sections = useMemo(() => narrower.sections(source, filters), [narrower, source, filters]);
  const shown = sections.reduce((n, s) => n + (s.title === "Favorites" ? 0 : s.items.length), 0);

  return (
    <div className="list-body">
      {data.status === "loading" || data.status === "idle" ? (
        <Skeleton rows={8} />
      ) : data.status === "error" ? (
        <EmptyState
          icon={SearchX}
          tone="danger"
          title="Couldn't open your items"
          actions={
            <Button variant="primary" onPress={onRetry}>
              Try again
            </Button>
          }
        >
          {data.error ?? ""}
        </EmptyState>
      ) : source.items.length === 0 ? (
        <EmptyState
          icon={FolderLock}
          title="Your vault is empty"
          actions={
            <>
              <Button icon={Import} onPress={onImport}>
                Import passwords
              </Button>
              <Button variant="primary" icon={Plus} onPress={onNew}>
                New item
              </Button>
            </>
          }
        >
          Bring your passwords over from your browser or another password manager, add your first
          login, or save one automatically the next time you sign in to a site.
        </EmptyState>
      ) : shown === 0 ? (
        <EmptyState icon={SearchX} title="No matches">
          {filters.query.trim() !== ""
            ? `Nothing matches “${filters.query}”.`
            : "Nothing matches these filters."}
        </EmptyState>
      ) : (
        <ItemList
          ref={listRef}
          sections={sections}
          vaults={vaults}
          allVaults={filters.vault === "all"}
          selectedId={selectedId}
          onOpen={onOpen}
          onLeaveTop={onFocusSearch}
        />
      )}
    </div>
  );
});

function VaultSelect({
  vaults,
  value,
  onChange,
}: {
  vaults: readonly VaultSummary[];
  value: string;
  onChange: (vault: string) => void;
}) {
  const options = [
    { id: "all", label: "All vaults" },
    ...vaults.map((v) => ({ id: v.id, label: v.shared ? `${v.name} (shared)` : v.name })),
  ];
  return (
    <Select
      label="Vault"
      hideLabel
      options={options}
      value={value}
      onChange={onChange}
      className="vault-select"
    />
  );
}

const CategoryChips = memo(function CategoryChips({
  items,
  value,
  onChange,
}: {
  items: readonly DecryptedItem[];
  value: string;
  onChange: (category: string) => void;
}) {
  const chips = useMemo(
    () => [
      { category: "all", label: "All" },
      { category: "favorites", label: "Favorites" },
      ...liveCategories(items),
    ],
    [items],
  );
  return (
    <div className="chips" role="group" aria-label="Categories">
      {chips.map((c) => (
        <button
          key={c.category}
          type="button"
          className="chip"
          aria-pressed={value === c.category}
          onClick={() => {
            onChange(c.category);
          }}
        >
          {c.label}
        </button>
      ))}
    </div>
  );
});
