import { ArrowUpDown, FolderLock, Import, Lock, Plus, SearchX } from "lucide-react";
import { useDeferredValue, useMemo, type Ref } from "react";
import { Button, EmptyState, Menu, Select, Skeleton } from "../components";
import type { DecryptedItem, VaultSummary } from "../vault/engine-api";
import type { VaultData } from "../vault/vault-store";
import { isLive, liveCategories, listSections, searchText, type Filters } from "./item-filter";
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
  // Search text once per listing, not once per keystroke.
  const haystacks = useMemo(() => new Map(items.map((i) => [i.id, searchText(i)])), [items]);
  const ordered = useMemo(
    () => (sort === "updated" ? [...items].sort(byUpdated) : items),
    [items, sort],
  );
  // Typing stays immediate; the list follows as soon as React has a moment.
  const deferred = useDeferredValue(filters);
  const sections = useMemo(
    () => listSections(ordered, deferred, haystacks),
    [ordered, deferred, haystacks],
  );
  const anyLive = useMemo(() => items.some(isLive), [items]);
  const archived = useMemo(
    () => items.filter((i) => !i.trashed && i.overview.archived === true).length,
    [items],
  );
  const shown = sections.reduce((n, s) => n + (s.title === "Favorites" ? 0 : s.items.length), 0);
  const title =
    filters.vault === "all"
      ? "All vaults"
      : (vaults.find((v) => v.id === filters.vault)?.name ?? "All vaults");

  return (
    <section className="list-pane" aria-label="Items">
      <header className="list-header">
        {wide ? (
          <h1 className="list-title">{title}</h1>
        ) : (
          <VaultSelect
            vaults={vaults}
            value={filters.vault}
            onChange={(vault) => {
              onFilters({ vault });
            }}
          />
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
      {!wide && (
        <CategoryChips
          items={items}
          value={filters.category}
          onChange={(category) => {
            onFilters({ category });
          }}
        />
      )}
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
        ) : !anyLive ? (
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

function CategoryChips({
  items,
  value,
  onChange,
}: {
  items: readonly DecryptedItem[];
  value: string;
  onChange: (category: string) => void;
}) {
  const chips = [
    { category: "all", label: "All" },
    { category: "favorites", label: "Favorites" },
    ...liveCategories(items),
  ];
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
}
