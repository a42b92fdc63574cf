import type { Bytes } from "../crypto/bytes";
import { fromUtf8, toBase64Url } from "../crypto/encoding";
import { onePuxDocuments } from "./onepux-documents";
import { onePuxItems } from "./onepux-items";
import * as texts from "./texts";
import { readEntry, zipEntries, type ZipEntry } from "./zip-reader";

export const ONEPUX_FORMAT = "obelin-1password-import";
const MAX_BYTES = 26214400;

/** What the window hands the engine after reading a .1pux file. */
export interface OnePuxHandOver {
  text: string;
  /** items in the export */
  count: number;
  /** entries under "files/" */
  files: number;
  /** files a document item refers to (the only ones handed over) */
  documents: number;
}

function selected(entries: readonly ZipEntry[]): Map<string, ZipEntry> {
  const out = new Map<string, ZipEntry>();
  let total = 0;
  for (const entry of entries) {
    const wanted =
      entry.name === "export.data" ||
      (entry.name.startsWith("files/") && !entry.name.endsWith("/"));
    if (!wanted) continue;
    if (out.has(entry.name)) throw new Error(texts.PUX_DUPLICATE);
    out.set(entry.name, entry);
    total += entry.size;
    if (total > MAX_BYTES) throw new Error(texts.PUX_EXPANDED_TOO_BIG);
  }
  return out;
}

/**
 * Reads a 1Password export archive: only export.data and the document files its items refer
 * to are expanded, and only after the directory's sizes passed the limits.
 */
export async function read1pux(archive: Bytes): Promise<OnePuxHandOver> {
  if (archive.length > MAX_BYTES) throw new Error(texts.PUX_ARCHIVE_TOO_BIG);
  const entries = selected(zipEntries(archive));
  const exportData = entries.get("export.data");
  if (exportData === undefined) throw new Error(texts.PUX_NOT_1PUX);
  let data: unknown;
  const raw = await readEntry(archive, exportData);
  try {
    data = JSON.parse(fromUtf8(raw));
  } catch {
    throw new Error(texts.PUX_NOT_1PUX);
  }
  const items = await onePuxItems(data);
  const sizes = new Map<string, number>();
  for (const [name, entry] of entries) if (name !== "export.data") sizes.set(name, entry.size);
  const documents = onePuxDocuments(items, sizes);
  const files: Record<string, string> = {};
  for (const doc of documents) {
    const entry = entries.get(doc.path);
    if (entry !== undefined && files[doc.path] === undefined)
      files[doc.path] = toBase64Url(await readEntry(archive, entry));
  }
  return {
    text: JSON.stringify({ format: ONEPUX_FORMAT, data, files }),
    count: items.length,
    files: sizes.size,
    documents: Object.keys(files).length,
  };
}
