// The Quick Access view's state and behaviour, apart from React so tests can
// drive it with a mock of the native half and fake timers.

import { invoke as nativeInvoke, listen as nativeListen } from "../native/native";
import type { AppObject } from "../native/commands";
import {
  defaultIdentityField,
  isIdentity,
  keyAction,
  sortHits,
  type KeyInput,
  type QuickHit,
  type QuickStatus,
} from "./quick-model";
import type { QuickViewState } from "./QuickView";

export const SEARCH_DELAY_MS = 60;

export interface QuickNative {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, fn: (payload: unknown) => void): () => void;
}

export const realNative: QuickNative = {
  invoke: (cmd, args) => (nativeInvoke as (c: string, a?: unknown) => Promise<unknown>)(cmd, args),
  listen: (event, fn) =>
    (nativeListen as (e: string, f: (p: unknown) => void) => () => void)(event, fn),
};

function message(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function statusFrom(answer: unknown): QuickStatus {
  const status = (answer as { status?: unknown } | null)?.status;
  return status === "unlocked" || status === "locked" || status === "no-account"
    ? status
    : "unavailable";
}

export class QuickController {
  state: QuickViewState = {
    app: null,
    status: "loading",
    query: "",
    hits: [],
    selected: 0,
    busy: false,
    error: null,
  };
  resetCount = 0;
  private searchTimer: ReturnType<typeof setTimeout> | undefined;
  private searchSeq = 0;
  private hadFocus = false;
  private readonly listeners = new Set<() => void>();
  private unlisten: (() => void) | undefined;

  constructor(
    private readonly native: QuickNative,
    private readonly focusSearch: () => void,
  ) {}

  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  private set(patch: Partial<QuickViewState>): void {
    this.state = { ...this.state, ...patch };
    for (const fn of this.listeners) fn();
  }

  async start(): Promise<void> {
    this.unlisten = this.native.listen("quick:context", (payload) => {
      this.reset((payload as { app?: AppObject | null } | null)?.app ?? null);
    });
    let app: AppObject | null;
    try {
      app = ((await this.native.invoke("quick_context")) as { app: AppObject | null }).app;
    } catch {
      app = null;
    }
    this.reset(app);
  }

  stop(): void {
    this.unlisten?.();
    clearTimeout(this.searchTimer);
  }

  reset(app: AppObject | null): void {
    this.resetCount += 1;
    this.set({ app, query: "", hits: [], error: null, selected: 0, busy: false });
    this.focusSearch();
    this.scheduleSearch();
    const resetAt = this.resetCount;
    this.native.invoke("quick_status").then(
      (answer) => {
        if (resetAt === this.resetCount) this.setStatus(statusFrom(answer));
      },
      () => {
        if (resetAt === this.resetCount) this.setStatus("unavailable");
      },
    );
  }

  private setStatus(status: QuickStatus): void {
    const changed = status !== this.state.status;
    this.set({ status });
    if (changed) this.scheduleSearch();
  }

  setQuery(query: string): void {
    this.set({ query });
    this.scheduleSearch();
  }

  private scheduleSearch(): void {
    clearTimeout(this.searchTimer);
    if (this.state.status !== "unlocked") return;
    this.searchTimer = setTimeout(() => {
      void this.search();
    }, SEARCH_DELAY_MS);
  }

  private async search(): Promise<void> {
    const seq = ++this.searchSeq;
    const query = this.state.query;
    try {
      const answer = await this.native.invoke("quick_search", { query });
      if (seq !== this.searchSeq) return; // a newer search was started
      this.set({ hits: sortHits(answer as QuickHit[], query), selected: 0 });
    } catch (error) {
      if (seq !== this.searchSeq) return;
      const text = message(error);
      if (text.toLowerCase().includes("locked")) this.set({ status: "locked" });
      else this.set({ error: text });
    }
  }

  focusGained(): void {
    this.hadFocus = true;
    this.focusSearch();
  }

  focusLost(): void {
    if (!this.hadFocus || this.state.busy) return;
    this.hadFocus = false;
    this.native.invoke("quick_hide", { restore: false }).catch(() => undefined);
  }

  select(index: number): void {
    this.set({ selected: index });
  }

  private async run(cmd: string, args?: unknown): Promise<void> {
    if (this.state.busy) return;
    this.set({ busy: true, error: null });
    try {
      await this.native.invoke(cmd, args);
    } catch (error) {
      this.set({ error: message(error) });
      this.focusSearch();
    } finally {
      this.set({ busy: false });
    }
  }

  fill(hit: QuickHit, mode: string, submit: boolean): Promise<void> {
    if (isIdentity(hit)) {
      const key = defaultIdentityField(hit, "type");
      return key === null
        ? Promise.resolve()
        : this.run("quick_fill_field", { itemId: hit.id, key });
    }
    return this.run("quick_fill", { itemId: hit.id, mode, submit });
  }

  copy(hit: QuickHit, field: string): Promise<void> {
    if (isIdentity(hit)) {
      const key = defaultIdentityField(hit, "copy");
      return key === null
        ? Promise.resolve()
        : this.run("quick_copy", { itemId: hit.id, field: key });
    }
    return this.run("quick_copy", { itemId: hit.id, field });
  }

  typeField(hit: QuickHit, key: string): Promise<void> {
    return this.run("quick_fill_field", { itemId: hit.id, key });
  }

  capture(): Promise<void> {
    return this.run("quick_capture");
  }

  openMain(): void {
    this.native.invoke("quick_open_main").catch(() => undefined);
  }

  /** Handles a key in the search field; true when the key was used. */
  key(input: KeyInput): boolean {
    const action = keyAction(input, this.state.selected, this.state.hits.length);
    const hit = this.state.hits[this.state.selected];
    switch (action.kind) {
      case "select":
        this.select(action.index);
        return true;
      case "fill":
        if (hit) void this.fill(hit, "login", action.submit);
        return true;
      case "hide":
        this.native.invoke("quick_hide", { restore: true }).catch(() => undefined);
        return true;
      case "copyPassword":
        if (hit) void this.copy(hit, "password");
        return true;
      case "none":
        return false;
    }
  }
}
