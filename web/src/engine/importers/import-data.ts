import { SerialQueue } from "../core/exclusive";
import { utf8 } from "../crypto/encoding";
import { BACKUP_FORMAT } from "../export/backup-file";
import { VIEW_ONLY } from "../items/vault-access";
import { defaultVault } from "../records/default-vault";
import type { VaultSummary } from "../records/types";
import { backupContent } from "./backup-import";
import { csvItems } from "./csv-import";
import type { ImportDeps, ImportOptions, ImportSummary } from "./import-deps";
import { ImportRun } from "./import-run";
import { isObject } from "./json-shape";
import { importOnePux, isOnePuxHandOver, planOnePux } from "./onepux-import";
import { ONEPUX_FORMAT } from "./read-1pux";
import { IMPORT_TOO_BIG, MAX_IMPORT_BYTES, NO_WRITABLE_VAULT } from "./texts";

const UNKNOWN_VAULT = "Unknown vault";

function parseJson(text: string): unknown {
  const first = text.trimStart()[0];
  if (first !== "{" && first !== "[") return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function tooBig(text: string): boolean {
  // A character takes at least one UTF-8 byte and at most three.
  if (text.length > MAX_IMPORT_BYTES) return true;
  return text.length * 3 > MAX_IMPORT_BYTES && utf8(text).length > MAX_IMPORT_BYTES;
}

function targetVault(
  vaults: readonly VaultSummary[],
  vaultId: string | undefined,
): { target: VaultSummary; writable: VaultSummary[] } {
  const writable = vaults.filter((v) => v.role !== "viewer");
  if (writable.length === 0) throw new Error(NO_WRITABLE_VAULT);
  if (vaultId !== undefined) {
    const named = vaults.find((v) => v.id === vaultId);
    if (named === undefined) throw new Error(UNKNOWN_VAULT);
    if (named.role === "viewer") throw new Error(VIEW_ONLY);
    return { target: named, writable };
  }
  const fallback = defaultVault(vaults) ?? writable[0];
  if (fallback === undefined) throw new Error(NO_WRITABLE_VAULT);
  return { target: fallback, writable };
}

/**
 * Imports backups, 1Password exports and CSV files, one at a time. Input is read and checked
 * in full before the first item is saved, so a malformed file leaves the vault as it was.
 */
export class Importer {
  private readonly chain = new SerialQueue();

  constructor(private readonly deps: ImportDeps) {}

  importData(text: string, options: ImportOptions = {}): Promise<ImportSummary> {
    return this.chain.run(() => this.announced(text, options));
  }

  /**
   * Announcing each batch made the window list and render every item, and sync start, after
   * every batch: work growing with the vault, repeated throughout the import. One
   * announcement at the end, however the import ends, once anything may have been saved.
   */
  private async announced(text: string, options: ImportOptions): Promise<ImportSummary> {
    const saves = { started: false };
    const deps: ImportDeps = {
      ...this.deps,
      saveNew: (vaultId, items) => {
        saves.started = true;
        return this.deps.saveNew(vaultId, items);
      },
    };
    try {
      return await this.run(deps, text, options);
    } finally {
      if (saves.started) this.deps.announce();
    }
  }

  private async run(
    deps: ImportDeps,
    text: string,
    options: ImportOptions,
  ): Promise<ImportSummary> {
    const parsed = parseJson(text);
    const onePux = isOnePuxHandOver(parsed, ONEPUX_FORMAT);
    // The hand-over carries document files as text, so it may be larger than the archive was.
    if (!onePux && tooBig(text)) throw new Error(IMPORT_TOO_BIG);
    const vaults = await deps.vaults();
    const { target, writable } = targetVault(vaults, options.vaultId);
    if (onePux) {
      const plan = await planOnePux(parsed, target);
      const run = new ImportRun(deps, options, plan.items.length);
      await importOnePux(deps, run, plan, target, vaults);
      return run.summary;
    }
    if (isObject(parsed) && parsed.format === BACKUP_FORMAT) {
      const content = await backupContent(parsed, options.password, target, writable);
      const run = new ImportRun(deps, options, content.items.length);
      const plain = new Map<string, typeof content.items>();
      for (const item of content.items) {
        const records = item.details.attachments ?? [];
        if (records.some((r) => content.files[r.id] !== undefined)) {
          if (!run.goOn()) break;
          try {
            await deps.importDraft(item, content.files);
            run.summary.imported += 1;
          } catch (e) {
            run.refuse(item.overview.title, e);
          }
          run.advance();
          continue;
        }
        const details = { ...item.details };
        delete details.attachments;
        const list = plain.get(item.vaultId) ?? [];
        list.push({ ...item, details });
        plain.set(item.vaultId, list);
      }
      for (const [vaultId, items] of plain) await run.saveBatch(vaultId, items);
      return run.summary;
    }
    const items = csvItems(text);
    const run = new ImportRun(deps, options, items.length);
    await run.saveBatch(target.id, items);
    return run.summary;
  }
}
