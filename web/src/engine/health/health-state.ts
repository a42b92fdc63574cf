/**
 * The vault health part's own state, kept in memory only: where the two outside services
 * are, what they answered in the last day, and where each check stands. The composition
 * (../engine.ts) holds one; operations reach it through `HealthAccess`.
 */
import type { Breach } from "./breach-catalogue";
import type { Finding } from "./health-types";

export interface HealthOptions {
  /** Base address of the breached-password range service; null: the check can't run. */
  rangeOrigin: string | null;
  /** Base address of the breach catalogue; null: the check can't run. */
  catalogueOrigin: string | null;
  fetch?: typeof fetch;
}

/** Answers are kept a day. */
export const ANSWER_LIFETIME_MS = 86400000;

/** Counts of the suffixes asked under one prefix (0: not listed) and when they were fetched. */
export interface RangeEntry {
  at: number;
  counts: Map<string, number>;
}

export type CheckPhase = "off" | "checking" | "done" | "failed";

export interface CheckRecord {
  phase: CheckPhase;
  findings: Finding[];
  /** what was checked (distinct passwords, items) and how many of those failed */
  total: number;
  failed: number;
  error: string | null;
  checkedAt: number | null;
  /** the item set the findings belong to; null before the first run */
  signature: string | null;
  running: Promise<void> | null;
  /** bumped per run so a run overtaken by a newer one drops its result */
  run: number;
}

function offRecord(run = 0): CheckRecord {
  return {
    phase: "off",
    findings: [],
    total: 0,
    failed: 0,
    error: null,
    checkedAt: null,
    signature: null,
    running: null,
    run,
  };
}

/** Forgets what the check found; a run still under way drops its result. */
export function turnOff(record: CheckRecord): void {
  Object.assign(record, offRecord(record.run + 1));
}

export class HealthState {
  readonly rangeOrigin: string | null;
  readonly catalogueOrigin: string | null;
  readonly fetch: typeof fetch;
  readonly ranges = new Map<string, RangeEntry>();
  catalogue: { at: number; breaches: Breach[] } | null = null;
  readonly exposed = offRecord();
  readonly breached = offRecord();
  private readonly listeners = new Set<() => void>();

  constructor(options: HealthOptions) {
    this.rangeOrigin = options.rangeOrigin;
    this.catalogueOrigin = options.catalogueOrigin;
    this.fetch = options.fetch ?? ((input, init) => fetch(input, init));
  }

  /** Called when a check starts or ends; answers the unsubscribe. */
  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  changed(): void {
    for (const fn of this.listeners) fn();
  }

  /** Resolves once no check is running. */
  async settled(): Promise<void> {
    for (;;) {
      const running = [this.exposed.running, this.breached.running].filter((r) => r !== null);
      if (running.length === 0) return;
      await Promise.all(running);
    }
  }
}

/** Gives an operation the health part's state. */
export interface HealthAccess {
  readonly health: HealthState;
}
