import { toHex } from "../crypto/encoding";
import { sha256 } from "../crypto/primitives";
import type { DecryptedItem, VaultSummary } from "../records/types";
import type { ImportDeps } from "./import-deps";
import type { ImportRun } from "./import-run";
import { isObject, type Json } from "./json-shape";
import { documentFiles, onePuxDocuments, type OnePuxDocument } from "./onepux-documents";
import { onePuxItems, type OnePuxItem } from "./onepux-items";
import { PUX_PRIVATE_VAULT } from "./texts";

const DOCUMENT_MIME = "application/octet-stream";

export interface OnePuxPlan {
  items: OnePuxItem[];
  documents: Map<string, OnePuxDocument>;
  files: Map<string, Uint8Array<ArrayBuffer>>;
}

/** Maps the hand-over completely before anything is saved, so a bad export changes nothing. */
export async function planOnePux(handOver: Json, target: VaultSummary): Promise<OnePuxPlan> {
  if (!target.owned || target.shared) throw new Error(PUX_PRIVATE_VAULT);
  const items = await onePuxItems(handOver.data);
  const files = documentFiles(handOver.files);
  const sizes = new Map([...files].map(([path, bytes]) => [path, bytes.length]));
  const documents = new Map(onePuxDocuments(items, sizes).map((doc) => [doc.item.source, doc]));
  return { items, documents, files };
}

/** Earlier imports by source, among live items of private vaults this account owns. */
function earlierImports(
  items: readonly DecryptedItem[],
  vaults: readonly VaultSummary[],
): Map<string, DecryptedItem> {
  const own = new Set(
    vaults.filter((v) => v.owned && !v.shared && v.role !== "viewer").map((v) => v.id),
  );
  const out = new Map<string, DecryptedItem>();
  for (const item of items) {
    const source = item.details._onePasswordSource;
    if (!item.trashed && own.has(item.vaultId) && typeof source === "string") out.set(source, item);
  }
  return out;
}

async function attachDocument(
  deps: ImportDeps,
  plan: OnePuxPlan,
  itemId: string,
  doc: OnePuxDocument,
): Promise<string> {
  const bytes = plan.files.get(doc.path) ?? new Uint8Array();
  const source = {
    kind: "1password",
    id: `${doc.item.source}/${doc.documentId}`,
    sha256: toHex(await sha256(bytes)),
  };
  return (await deps.addAttachment(itemId, bytes, doc.fileName, DOCUMENT_MIME, source)).id;
}

export async function importOnePux(
  deps: ImportDeps,
  run: ImportRun,
  plan: OnePuxPlan,
  target: VaultSummary,
  vaults: readonly VaultSummary[],
): Promise<void> {
  const earlier = earlierImports(await deps.items(), vaults);
  const fresh: OnePuxItem[] = [];
  for (const item of plan.items) {
    const before = earlier.get(item.source);
    const doc = plan.documents.get(item.source);
    if (before === undefined && doc === undefined) {
      fresh.push(item);
      continue;
    }
    if (!run.goOn()) return;
    try {
      if (before === undefined) {
        const [id] = await deps.saveNew(target.id, [item]);
        if (id !== undefined && doc !== undefined) await attachDocument(deps, plan, id, doc);
        run.summary.imported += 1;
      } else if (before.vaultId === target.id && doc !== undefined) {
        const had = new Set((before.details.attachments ?? []).map((a) => a.id));
        const added = !had.has(await attachDocument(deps, plan, before.id, doc));
        if (added) run.summary.imported += 1;
        else run.summary.skipped += 1;
      } else {
        run.summary.skipped += 1;
      }
    } catch (e) {
      run.refuse(item.overview.title, e);
    }
    run.advance();
  }
  await run.saveBatch(target.id, fresh);
}

export function isOnePuxHandOver(value: unknown, format: string): value is Json {
  return isObject(value) && value.format === format;
}
