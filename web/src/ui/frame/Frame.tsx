import { ArrowLeft } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { Button } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import { lock, type EngineState } from "../vault/engine-api";
import { useCall, useVaultData, useVaultRefresh } from "../vault/vault-context";
import { BottomBar } from "./BottomBar";
import { DetailArea } from "./DetailArea";
import { NO_FILTERS, type Filters } from "./item-filter";
import type { ItemListHandle } from "./ItemList";
import { frameKey } from "./keyboard";
import { ListPane, type SortOrder } from "./ListPane";
import { back, go, replace, reset, START, type Navigation, type View } from "./navigation";
import { Sidebar } from "./Sidebar";
import { useMedia, WIDE_QUERY } from "./use-media";

export const CONFLICT_NOTICE =
  "An item was edited on two devices at once — both versions were kept.";

/** The unlocked window: sidebar, list and detail when wide; one column and a bottom bar when narrow. */
export function Frame({ state }: { state: EngineState }) {
  const wide = useMedia(WIDE_QUERY);
  const data = useVaultData();
  const refresh = useVaultRefresh();
  const call = useCall();
  const notify = useNotify();
  const [nav, setNav] = useState<Navigation>(START);
  const [filters, setFilters] = useState<Filters>(NO_FILTERS);
  const [sort, setSort] = useState<SortOrder>("title");
  const searchRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<ItemListHandle>(null);

  const goTo = useCallback((view: View) => {
    setNav((n) => go(n, view));
  }, []);
  const replaceView = useCallback((v: View) => {
    setNav((n) => replace(n, v));
  }, []);
  const goBack = useCallback(() => {
    setNav((n) => back(n));
  }, []);
  const lockNow = useCallback(() => {
    call((engine) => lock(engine)).catch((e: unknown) => {
      notify(errorText(e), "danger");
    });
  }, [call, notify]);
  const focusSearch = useCallback(() => {
    if (!wide) setNav((n) => (n.view.name === "items" ? n : go(n, { name: "items" })));
    requestAnimationFrame(() => searchRef.current?.focus());
  }, [wide]);

  useConflictNotice(state.conflicts);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // Dialogs keep their keys to themselves.
      if (document.querySelector("[role=dialog], [role=alertdialog]")) return;
      const action = frameKey(e);
      if (action === null) return;
      e.preventDefault();
      if (action === "search") focusSearch();
      else if (action === "new") goTo({ name: "edit", id: null });
      else if (action === "lock") lockNow();
      else setNav((n) => (n.view.name === "items" ? n : back(n)));
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
    };
  }, [focusSearch, goTo, lockNow]);

  const view = nav.view;
  const onFilters = (change: Partial<Filters>) => {
    setFilters((f) => ({ ...f, ...change }));
  };
  // Stable, so the memoised sidebar sits out every keystroke in the search.
  const chooseVault = useCallback((vault: string) => {
    setFilters((f) => ({ ...f, vault }));
    setNav(showList);
  }, []);
  const chooseCategory = useCallback((category: string) => {
    setFilters((f) => ({ ...f, category: f.category === category ? "all" : category }));
    setNav(showList);
  }, []);
  const selectedId = view.name === "item" || view.name === "edit" ? view.id : null;

  const list = (
    <ListPane
      data={data}
      filters={filters}
      onFilters={onFilters}
      sort={sort}
      onSort={setSort}
      wide={wide}
      selectedId={selectedId}
      onOpen={(id) => {
        goTo({ name: "item", id });
      }}
      onNew={() => {
        goTo({ name: "edit", id: null });
      }}
      onLock={lockNow}
      onImport={() => {
        goTo({ name: "settings", focus: "import" });
      }}
      onArchive={() => {
        goTo({ name: "archive" });
      }}
      onRetry={() => {
        void refresh();
      }}
      searchRef={searchRef}
      listRef={listRef}
      onFocusSearch={() => searchRef.current?.focus()}
      onFocusList={() => listRef.current?.focus()}
    />
  );
  const detail = (
    <DetailArea
      view={view}
      vaultId={filters.vault === "all" ? null : filters.vault}
      onGo={goTo}
      onReplace={replaceView}
      onBack={goBack}
    />
  );

  // One tree for both layouts, each part keyed, so a resize keeps the editor's and dialogs' state.
  const narrowDetail = !wide && view.name !== "items";
  return (
    <div className={wide ? "frame frame-wide" : "frame frame-narrow"}>
      {wide && (
        <Sidebar
          key="sidebar"
          state={state}
          items={data.items}
          vaults={data.vaults}
          vault={filters.vault}
          category={filters.category}
          view={view}
          onVault={chooseVault}
          onCategory={chooseCategory}
          onTool={goTo}
          onLock={lockNow}
        />
      )}
      <div key="list" className="list-slot" hidden={narrowDetail}>
        {list}
      </div>
      <main key="detail" className="detail-pane" hidden={!wide && !narrowDetail}>
        {narrowDetail && nav.history.length > 0 && (
          <div className="narrow-back">
            <Button variant="quiet" icon={ArrowLeft} onPress={goBack}>
              Back
            </Button>
          </div>
        )}
        {detail}
      </main>
      {!wide && (
        <BottomBar
          key="bottom"
          view={view}
          onReset={(v) => {
            setNav(reset(v));
          }}
        />
      )}
    </div>
  );
}

/** Choosing a vault or category shows the list, unless an item or the editor is open. */
function showList(n: Navigation): Navigation {
  return n.view.name === "items" || n.view.name === "item" || n.view.name === "edit"
    ? n
    : go(n, { name: "items" });
}

/** Says so when the engine kept both versions of an item edited on two devices. */
function useConflictNotice(conflicts: number): void {
  const notify = useNotify();
  const seen = useRef(conflicts);
  useEffect(() => {
    if (conflicts > seen.current) notify(CONFLICT_NOTICE, "info");
    seen.current = conflicts;
  }, [conflicts, notify]);
}
