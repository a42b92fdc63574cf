import type { Bytes } from "../crypto/bytes";
import { fromBase64Url } from "../crypto/encoding";
import { isObject, text, type Json } from "./json-shape";
import type { OnePuxItem } from "./onepux-items";
import * as texts from "./texts";

const MAX_FILE_TEXT = 34952534;
const MAX_FILE_BYTES = 26214400;
const BASE64URL = /^[A-Za-z0-9_-]*={0,2}$/;

/** A document file an item refers to, by archive path. */
export interface OnePuxDocument {
  item: OnePuxItem;
  documentId: string;
  fileName: string;
  path: string;
}

/** Checks the hand-over's document files: "files/<name>" keys and base64url values within the limits. */
export function documentFiles(files: unknown): Map<string, Bytes> {
  if (!isObject(files)) throw new Error(texts.PUX_FILES);
  const out = new Map<string, Bytes>();
  let total = 0;
  for (const [path, value] of Object.entries(files)) {
    const name = path.startsWith("files/") ? path.slice(6) : "";
    if (
      name === "" ||
      name.includes("/") ||
      typeof value !== "string" ||
      value.length > MAX_FILE_TEXT ||
      !BASE64URL.test(value)
    ) {
      throw new Error(texts.PUX_FILE);
    }
    let bytes: Bytes;
    try {
      bytes = fromBase64Url(value);
    } catch {
      throw new Error(texts.PUX_FILE);
    }
    total += bytes.length;
    if (total > MAX_FILE_BYTES) throw new Error(texts.PUX_FILES_TOO_BIG);
    out.set(path, bytes);
  }
  return out;
}

function documentAttributes(raw: Json): Json | null {
  const details = raw.details as Json;
  if (isObject(details.documentAttributes)) return details.documentAttributes;
  if (isObject(raw.file) && isObject(raw.file.attrs)) return raw.file.attrs;
  return null;
}

/** The archive path of each document, checked against what the archive holds. */
export function onePuxDocuments(
  items: readonly OnePuxItem[],
  sizes: ReadonlyMap<string, number>,
): OnePuxDocument[] {
  const out: OnePuxDocument[] = [];
  for (const item of items) {
    const attrs = documentAttributes(item.raw);
    if (attrs === null) continue;
    const documentId = text(attrs.documentId) ?? "";
    const fileName = text(attrs.fileName) ?? "";
    if (
      documentId.length < 1 ||
      documentId.length > 512 ||
      /[/\\]/.test(documentId) ||
      fileName.length < 1 ||
      fileName.length > 1024
    ) {
      throw new Error(texts.PUX_DOC_REFERENCE);
    }
    const given = isObject(item.raw.file) ? text(item.raw.file.path) : undefined;
    const candidates =
      given !== undefined
        ? [given].filter((p) => sizes.has(p))
        : [...sizes.keys()].filter((p) => p.startsWith("files/" + documentId));
    const path = candidates.length === 1 ? candidates[0] : undefined;
    if (path === undefined) throw new Error(texts.PUX_DOC_MISSING);
    const declared = attrs.decryptedSize;
    if (typeof declared === "number" && declared !== sizes.get(path))
      throw new Error(texts.PUX_DOC_SIZE);
    out.push({ item, documentId, fileName, path });
  }
  return out;
}
