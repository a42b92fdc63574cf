import {
  listItems,
  listVaults,
  type DecryptedItem,
  type Engine,
  type EngineState,
  type VaultSummary,
} from "./engine-api";

export interface VaultData {
  /** "loading" until the first listing after an unlock arrives. */
  status: "idle" | "loading" | "ready" | "error";
  items: readonly DecryptedItem[];
  vaults: readonly VaultSummary[];
  error: string | null;
}

const IDLE: VaultData = { status: "idle", items: [], vaults: [], error: null };

/**
 * Engine state and, while unlocked, its items and vaults, as snapshots that only change when
 * the engine announces something: what React's external-store hook needs.
 */
export class VaultStore {
  private state: EngineState | null = null;
  private data: VaultData = IDLE;
  private readonly listeners = new Set<() => void>();
  private stop: (() => void) | null = null;
  private listing = 0;

  constructor(readonly engine: Engine) {}

  start(): () => void {
    if (this.stop === null) {
      const unsubscribe = this.engine.subscribe((state) => {
        this.accept(state);
      });
      this.engine.state().then(
        (state) => {
          // An announcement may have arrived first; it is at least as new.
          if (this.state === null) this.accept(state);
        },
        (e: unknown) => {
          console.error("couldn't read the vault state", e);
        },
      );
      this.stop = unsubscribe;
    }
    return () => {
      this.stop?.();
      this.stop = null;
    };
  }

  getState = (): EngineState | null => this.state;
  getData = (): VaultData => this.data;

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  /** Asks the engine again, for changes it does not announce. */
  async refresh(): Promise<void> {
    this.accept(await this.engine.state());
  }

  private accept(state: EngineState): void {
    this.state = state;
    if (state.status === "unlocked") {
      if (this.data.status === "idle") this.data = { ...IDLE, status: "loading" };
      void this.list();
    } else {
      this.listing++;
      this.data = IDLE;
    }
    this.notify();
  }

  private async list(): Promise<void> {
    const ticket = ++this.listing;
    try {
      const [items, vaults] = await Promise.all([listItems(this.engine), listVaults(this.engine)]);
      if (ticket !== this.listing) return;
      this.data = { status: "ready", items, vaults, error: null };
    } catch (e) {
      if (ticket !== this.listing) return;
      this.data = {
        ...this.data,
        status: this.data.status === "ready" ? "ready" : "error",
        error: e instanceof Error ? e.message : String(e),
      };
    }
    this.notify();
  }

  private notify(): void {
    for (const fn of [...this.listeners]) fn();
  }
}
