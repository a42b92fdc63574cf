/**
 * When the network checks run and what the health view shows of them. A check runs when
 * its setting is switched on, when the set of items changes (id, version, update time,
 * Trash or archive) and on "Check now"; switched off, it forgets its findings and sends
 * nothing.
 */
import type { Clock } from "../core/capabilities";
import { listItems, type ItemReadDeps } from "../items/item-ops";
import type { DecryptedItem } from "../records/types";
import { checkBreached } from "./breached-check";
import { checkExposed } from "./exposed-check";
import type { HealthResult } from "./health-types";
import { turnOff, type CheckPhase, type CheckRecord, type HealthAccess } from "./health-state";
import { CHECKING, COULDNT_CHECK, foundText, partlyCheckedText, TURNED_OFF } from "./health-texts";
import { vaultHealth } from "./vault-health";

export type HealthDeps = ItemReadDeps & Clock & HealthAccess;

export interface CheckView {
  phase: CheckPhase;
  status: string;
  found: number;
  /** when the shown findings were checked (ms), or null */
  checkedAt: number | null;
  /** why the last run failed, or null */
  error: string | null;
}

export interface HealthReport {
  result: HealthResult;
  exposed: CheckView;
  breached: CheckView;
}

type Outcome = { findings: CheckRecord["findings"]; total: number; failed: number };

/** Changes when any item comes, goes or changes, including into or out of the Trash or the archive. */
export function itemSetSignature(items: readonly DecryptedItem[]): string {
  return items
    .map(
      (i) =>
        `${i.id}:${i.version}:${i.updatedAt}:${i.trashed ? 1 : 0}:${i.overview.archived === true ? 1 : 0}`,
    )
    .sort()
    .join("|");
}

function view(record: CheckRecord, what: string): CheckView {
  const found = record.findings.length;
  const base = { phase: record.phase, found, checkedAt: record.checkedAt, error: record.error };
  switch (record.phase) {
    case "off":
      return { ...base, status: TURNED_OFF };
    case "checking":
      return { ...base, status: CHECKING };
    case "failed":
      return { ...base, status: COULDNT_CHECK };
    case "done":
      return {
        ...base,
        status:
          record.failed > 0
            ? partlyCheckedText(record.failed, record.total, what, found)
            : foundText(found),
      };
  }
}

function start(
  engine: HealthDeps,
  record: CheckRecord,
  signature: string,
  check: () => Promise<Outcome>,
): void {
  const run = ++record.run;
  record.phase = "checking";
  record.signature = signature;
  const running = (async () => {
    let outcome: Outcome | null = null;
    let error: string | null = null;
    try {
      outcome = await check();
    } catch (e) {
      error = e instanceof Error ? e.message : COULDNT_CHECK;
    }
    if (record.run !== run) return;
    if (outcome !== null)
      Object.assign(record, { phase: "done", ...outcome, error: null, checkedAt: engine.now() });
    else Object.assign(record, { phase: "failed", error });
    record.running = null;
    engine.health.changed();
  })();
  record.running = running;
}

/**
 * The vault's health now. Starts the network checks the rules call for (`force`: "Check
 * now") without waiting for them; `engine.health.subscribe` tells when one ends and
 * `engine.health.settled()` waits for them.
 */
export async function healthReport(engine: HealthDeps, force = false): Promise<HealthReport> {
  const items = await listItems(engine);
  const settings = await engine.getSettings();
  const { exposed, breached } = engine.health;
  const signature = itemSetSignature(items);
  let started = false;
  const rules: [CheckRecord, boolean, () => Promise<Outcome>][] = [
    [
      exposed,
      settings.checkExposedPasswords,
      async () => {
        const r = await checkExposed(engine, items);
        return { findings: r.hits, total: r.checked + r.failed, failed: r.failed };
      },
    ],
    [
      breached,
      settings.checkBreachedSites,
      async () => {
        const r = await checkBreached(engine, items);
        return { findings: r.hits, total: r.checked, failed: 0 };
      },
    ],
  ];
  for (const [record, on, check] of rules) {
    if (!on) {
      if (record.phase !== "off") turnOff(record);
    } else if (force || record.phase === "off" || record.signature !== signature) {
      start(engine, record, signature, check);
      started = true;
    }
  }
  if (started) engine.health.changed();
  return {
    result: vaultHealth(items, [...exposed.findings, ...breached.findings]),
    exposed: view(exposed, "passwords"),
    breached: view(breached, "sites"),
  };
}

/** "Check now": runs both checks that are on, whatever they found before. */
export function checkHealthNow(engine: HealthDeps): Promise<HealthReport> {
  return healthReport(engine, true);
}
