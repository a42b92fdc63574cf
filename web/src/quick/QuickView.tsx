// What the Quick Access window shows for a given state; QuickApp owns the state.

import { createElement, type KeyboardEvent, useEffect } from "react";
import type { AppObject } from "../native/commands";
import { categoryIcon } from "../ui/frame/category-icons";
import {
  groupHits,
  identityFieldList,
  isIdentity,
  targetLabel,
  appEntryName,
  type QuickHit,
  type QuickStatus,
} from "./quick-model";

export interface QuickViewState {
  app: AppObject | null;
  status: QuickStatus;
  query: string;
  hits: QuickHit[];
  selected: number;
  busy: boolean;
  error: string | null;
}

export interface QuickViewActions {
  onQuery: (query: string) => void;
  onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => void;
  onSelect: (index: number) => void;
  onFill: (hit: QuickHit, mode: string, submit: boolean) => void;
  onCopy: (hit: QuickHit, field: string) => void;
  onTypeField: (hit: QuickHit, key: string) => void;
  onCapture: () => void;
  onOpenMain: () => void;
}

function Spinner({ label }: { label: string }) {
  return <span className="quick-spinner" role="status" aria-label={label} />;
}

function Panel({
  title,
  text,
  onOpenMain,
}: {
  title: string;
  text: string;
  onOpenMain: () => void;
}) {
  return (
    <div className="quick-panel">
      <p className="quick-panel-title">{title}</p>
      <p className="quick-panel-text">{text}</p>
      <button type="button" className="quick-button" onClick={onOpenMain}>
        Open Obelin
      </button>
    </div>
  );
}

function Empty({ title, text }: { title: string; text: string }) {
  return (
    <div className="quick-panel">
      <p className="quick-panel-title">{title}</p>
      <p className="quick-panel-text">{text}</p>
    </div>
  );
}

function EmptyList({ state }: { state: QuickViewState }) {
  if (state.query !== "")
    return <Empty title="No matches" text="Try another name, username or website." />;
  if (state.app) {
    return (
      <Empty
        title={`Nothing saved for ${state.app.name} yet`}
        text={`Type to search, or add "app:${appEntryName(state.app)}" as a website on a login to suggest it here.`}
      />
    );
  }
  return <Empty title="Search your vault" text="Type a name, username or website." />;
}

function subtitle(hit: QuickHit, fallback: string): string {
  const parts = [hit.username ?? "", hit.host ?? ""].filter((p) => p !== "");
  return parts.length > 0 ? parts.join(" · ") : fallback;
}

// The vault window's category icons: drawn shapes, so no font has to carry them.
function CategoryIcon({ category }: { category: string }) {
  return (
    <span className="quick-icon" aria-hidden="true">
      {createElement(categoryIcon(category), { size: 18 })}
    </span>
  );
}

// Action buttons keep the focus in the search field, so the keys go on working.
function ActionButton({ label, run }: { label: string; run: () => void }) {
  return (
    <button
      type="button"
      className="quick-action"
      tabIndex={-1}
      onMouseDown={(e) => {
        e.preventDefault();
      }}
      onClick={(e) => {
        e.stopPropagation();
        run();
      }}
    >
      {label}
    </button>
  );
}

function LoginActions({ hit, actions }: { hit: QuickHit; actions: QuickViewActions }) {
  const hasUsername = (hit.username ?? "") !== "";
  return (
    <div className="quick-actions">
      {hit.hasPassword && (
        <ActionButton
          label="Sign in"
          run={() => {
            actions.onFill(hit, "login", true);
          }}
        />
      )}
      {hit.hasPassword && (
        <ActionButton
          label="Type password only"
          run={() => {
            actions.onFill(hit, "password", false);
          }}
        />
      )}
      {hit.hasTotp && (
        <ActionButton
          label="Type one-time code"
          run={() => {
            actions.onFill(hit, "totp", false);
          }}
        />
      )}
      {hasUsername && (
        <ActionButton
          label="Copy username"
          run={() => {
            actions.onCopy(hit, "username");
          }}
        />
      )}
      {hit.hasPassword && (
        <ActionButton
          label="Copy password"
          run={() => {
            actions.onCopy(hit, "password");
          }}
        />
      )}
    </div>
  );
}

function IdentityActions({ hit, actions }: { hit: QuickHit; actions: QuickViewActions }) {
  const fields = identityFieldList(hit);
  if (fields.length === 0) return null;
  return (
    <div className="quick-actions" role="group" aria-label={`Type a field from ${hit.title}`}>
      {fields.map(([key, label]) => (
        <ActionButton
          key={key}
          label={label}
          run={() => {
            actions.onTypeField(hit, key);
          }}
        />
      ))}
    </div>
  );
}

function Row({
  hit,
  index,
  state,
  actions,
}: {
  hit: QuickHit;
  index: number;
  state: QuickViewState;
  actions: QuickViewActions;
}) {
  const selected = index === state.selected;
  const identity = isIdentity(hit);
  return (
    <li
      id={`quick-${hit.id}`}
      role="option"
      aria-selected={selected}
      className={selected ? "quick-row selected" : "quick-row"}
      onMouseMove={() => {
        if (!selected) actions.onSelect(index);
      }}
      onClick={() => {
        actions.onFill(hit, "login", false);
      }}
    >
      <div className="quick-row-main">
        <CategoryIcon category={hit.category} />
        <div className="quick-row-text">
          <span className="quick-row-title">{hit.title}</span>
          <span className="quick-row-subtitle">
            {subtitle(hit, identity ? "Identity" : "No username")}
          </span>
        </div>
        {selected && state.busy && <Spinner label="Working" />}
      </div>
      {selected &&
        (identity ? (
          <IdentityActions hit={hit} actions={actions} />
        ) : (
          <LoginActions hit={hit} actions={actions} />
        ))}
    </li>
  );
}

function List({ state, actions }: { state: QuickViewState; actions: QuickViewActions }) {
  const selectedId = state.hits[state.selected]?.id;
  useEffect(() => {
    if (selectedId === undefined) return;
    document.getElementById(`quick-${selectedId}`)?.scrollIntoView({ block: "nearest" });
  }, [selectedId]);
  if (state.hits.length === 0) return <EmptyList state={state} />;
  const groups = groupHits(state.hits, state.app, state.query);
  return (
    <ul className="quick-list" role="listbox" aria-label="Logins">
      {groups.map((group) => (
        <li key={group.title} role="presentation" className="quick-group">
          <p className="quick-group-title" role="presentation">
            {group.title}
          </p>
          <ul role="presentation">
            {group.hits.map((hit, i) => (
              <Row key={hit.id} hit={hit} index={group.start + i} state={state} actions={actions} />
            ))}
          </ul>
        </li>
      ))}
    </ul>
  );
}

function Body({ state, actions }: { state: QuickViewState; actions: QuickViewActions }) {
  switch (state.status) {
    case "unlocked":
      return <List state={state} actions={actions} />;
    case "loading":
      return (
        <div className="quick-panel">
          <Spinner label="Loading" />
        </div>
      );
    case "locked":
      return (
        <Panel
          title="Obelin is locked"
          text={
            state.app
              ? `Unlock Obelin to fill logins into ${state.app.name}.`
              : "Unlock Obelin to search your logins."
          }
          onOpenMain={actions.onOpenMain}
        />
      );
    case "no-account":
      return (
        <Panel
          title="Set up Obelin first"
          text="Create your account or sign in, then come back here."
          onOpenMain={actions.onOpenMain}
        />
      );
    case "unavailable":
      return (
        <Panel
          title="Obelin isn't ready"
          text="Open Obelin, then try again."
          onOpenMain={actions.onOpenMain}
        />
      );
  }
}

function TargetLine({ state, actions }: { state: QuickViewState; actions: QuickViewActions }) {
  if (!state.app) return <p className="quick-target">No app to fill into: copying still works</p>;
  const label = targetLabel(state.app);
  return (
    <p className="quick-target">
      Fills into <strong>{label}</strong>
      {state.status === "unlocked" && (
        <>
          {" · "}
          <button
            type="button"
            className="quick-link"
            title={`Save the text selected in ${label} (an API key or recovery codes) into Obelin`}
            onClick={actions.onCapture}
          >
            Save selected text…
          </button>
        </>
      )}
    </p>
  );
}

function Footer() {
  const hint = (keys: string, label: string) => (
    <span className="quick-hint">
      <kbd>{keys}</kbd>
      {label}
    </span>
  );
  return (
    <footer className="quick-footer">
      {hint("Enter", " Fill")}
      {hint("Shift+Enter", " Fill & submit")}
      {hint("Ctrl+C", " Copy password")}
      {hint("Esc", " Close")}
    </footer>
  );
}

export function QuickView({
  state,
  actions,
}: {
  state: QuickViewState;
  actions: QuickViewActions;
}) {
  const selectedId = state.hits[state.selected]?.id;
  return (
    <main className="quick">
      <input
        className="quick-search"
        type="search"
        aria-label="Search Obelin"
        placeholder={state.app ? `Search logins for ${state.app.name}…` : "Search Obelin…"}
        readOnly={state.status !== "unlocked"}
        value={state.query}
        autoComplete="off"
        spellCheck={false}
        aria-activedescendant={selectedId !== undefined ? `quick-${selectedId}` : undefined}
        onChange={(e) => {
          actions.onQuery(e.target.value);
        }}
        onKeyDown={actions.onKeyDown}
      />
      <TargetLine state={state} actions={actions} />
      {state.error !== null && (
        <p className="quick-error" role="alert">
          {state.error}
        </p>
      )}
      <section className="quick-body">
        <Body state={state} actions={actions} />
      </section>
      {state.status === "unlocked" && <Footer />}
    </main>
  );
}
