import { toHex, utf8 } from "../crypto/encoding";
import { sha256 } from "../crypto/primitives";
import type { CustomField, Details, Overview, PasswordHistoryEntry } from "../records/types";
import type { ImportedItem } from "./import-types";
import { isObject, text, type Json } from "./json-shape";
import * as texts from "./texts";

/** One mapped 1Password item with where it came from. */
export interface OnePuxItem extends ImportedItem {
  /** account uuid / vault uuid / item uuid */
  source: string;
  /** the raw item, for its document reference */
  raw: Json;
}

const CATEGORIES: Record<string, string> = {
  "001": "login",
  "002": "card",
  "003": "note",
  "004": "identity",
  "005": "password",
};
const IDENTITY_FIELDS: Record<string, string> = {
  firstname: "firstName",
  lastname: "lastName",
  email: "email",
  defphone: "phone",
  cellphone: "phone",
  company: "company",
  jobtitle: "jobTitle",
  birthdate: "birthDate",
};
const CARD_FIELDS: Record<string, string> = {
  cardholder: "cardholder",
  ccnum: "number",
  cvv: "cvv",
  pin: "pin",
};
const SOURCE_PART = /^[A-Za-z0-9_-]{1,128}$/;
const HISTORY_LIMIT = 20;

const pad = (n: number) => String(n).padStart(2, "0");

function isoDate(seconds: number): string {
  const d = new Date(seconds * 1000);
  return `${String(d.getUTCFullYear())}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
}

function list(value: unknown, message: string): unknown[] {
  if (!Array.isArray(value)) throw new Error(message);
  return value;
}

function uuidOf(owner: unknown, message: string): string {
  const uuid = isObject(owner) && isObject(owner.attrs) ? text(owner.attrs.uuid) : undefined;
  if (uuid === undefined) throw new Error(message);
  return uuid;
}

/** The one text member of a field value, else its JSON. */
function valueText(value: Json): string {
  const members = Object.values(value);
  const only = members.length === 1 ? members[0] : undefined;
  return typeof only === "string" ? only : JSON.stringify(value);
}

/** Builds fields and custom fields; a field only fills a slot once, the rest stays as custom fields. */
class FieldSink {
  readonly fields: Record<string, string> = {};
  readonly custom: CustomField[] = [];

  fill(key: string, value: string | undefined): boolean {
    if (value === undefined || value === "" || this.fields[key]) return false;
    this.fields[key] = value;
    return true;
  }

  extra(label: string, value: string): void {
    if (value !== "") this.custom.push({ label, value, concealed: true });
  }
}

function identityValue(value: Json): string | undefined {
  const plain = text(value.string) ?? text(value.email) ?? text(value.phone);
  if (plain !== undefined) return plain;
  return typeof value.date === "number" && Number.isFinite(value.date)
    ? isoDate(value.date)
    : undefined;
}

function identityField(sink: FieldSink, id: string, value: Json): boolean {
  const key = IDENTITY_FIELDS[id];
  if (key !== undefined) return sink.fill(key, identityValue(value));
  if (!isObject(value.address)) return false;
  const a = value.address;
  const parts: [string, unknown][] = [
    ["address", a.street],
    ["city", a.city],
    ["state", a.state],
    ["postalCode", a.zip],
    ["country", a.country],
  ];
  let used = false;
  for (const [field, part] of parts) used = sink.fill(field, text(part)) || used;
  return used;
}

function cardField(sink: FieldSink, id: string, value: Json): boolean {
  const key = CARD_FIELDS[id];
  if (key !== undefined)
    return sink.fill(
      key,
      text(value.string) ?? text(value.creditCardNumber) ?? text(value.concealed),
    );
  const my = value.monthYear;
  if (typeof my !== "number" || !Number.isInteger(my)) return false;
  return sink.fill("expiry", `${pad(my % 100)}/${String(Math.floor(my / 100))}`);
}

function sectionFields(sink: FieldSink, details: Json, category: string): void {
  for (const section of Array.isArray(details.sections) ? details.sections : []) {
    if (!isObject(section)) continue;
    const sectionTitle = text(section.title) ?? "";
    for (const field of Array.isArray(section.fields) ? section.fields : []) {
      if (!isObject(field) || !isObject(field.value)) continue;
      const id = text(field.id) ?? "";
      const value = field.value;
      let used = false;
      if (id === "password" && typeof value.concealed === "string")
        used = sink.fill("password", value.concealed);
      else if (id === "username") used = sink.fill("username", text(value.string));
      else if (typeof value.totp === "string") used = sink.fill("totp", value.totp);
      else if (category === "004") used = identityField(sink, id, value);
      else if (category === "002") used = cardField(sink, id, value);
      if (used) continue;
      const label = [sectionTitle, text(field.title) || id || "Imported field"]
        .filter((part) => part !== "")
        .join(" · ");
      sink.extra(label, valueText(value));
    }
  }
}

function loginFields(sink: FieldSink, details: Json): void {
  for (const field of Array.isArray(details.loginFields) ? details.loginFields : []) {
    if (!isObject(field)) continue;
    const value = text(field.value);
    if (value === undefined || value === "") continue;
    const designation = field.designation;
    if ((designation === "username" || designation === "password") && sink.fill(designation, value))
      continue;
    sink.extra(text(field.name) || "Web form field", value);
  }
}

function history(details: Json): PasswordHistoryEntry[] {
  const entries = (Array.isArray(details.passwordHistory) ? details.passwordHistory : []).filter(
    (e): e is Json =>
      isObject(e) &&
      typeof e.value === "string" &&
      typeof e.time === "number" &&
      Number.isFinite(e.time),
  );
  return entries
    .sort((a, b) => (b.time as number) - (a.time as number))
    .slice(0, HISTORY_LIMIT)
    .map((e) => ({
      value: e.value as string,
      changedAt: new Date((e.time as number) * 1000).toISOString(),
    }));
}

function overviewOf(raw: Json, overview: Json, category: string, vaultName: string): Overview {
  const urls = [
    text(overview.url),
    ...(Array.isArray(overview.urls)
      ? overview.urls.map((u) => (isObject(u) ? text(u.url) : undefined))
      : []),
  ];
  const tags = [
    ...(Array.isArray(overview.tags)
      ? overview.tags.filter((t): t is string => typeof t === "string")
      : []),
    `1Password / ${vaultName}`,
  ];
  const out: Overview = {
    category,
    title: text(overview.title) ?? "Imported item",
    urls: [...new Set(urls.filter((u): u is string => u !== undefined && u !== ""))],
    tags: [...new Set(tags)],
  };
  if (typeof raw.favIndex === "number" && raw.favIndex > 0) out.favorite = true;
  if (raw.state === "archived") out.archived = true;
  return out;
}

function categoryOf(
  code: unknown,
  fields: Record<string, string>,
  urls: readonly string[],
): string {
  const known = typeof code === "string" ? CATEGORIES[code] : undefined;
  if (known !== undefined) return known;
  if (fields.password) return urls.length > 0 ? "login" : "password";
  return "note";
}

/** An item without a uuid (seen in real exports) gets one derived from its content, so a second import finds it. */
async function itemUuid(raw: Json): Promise<string> {
  const uuid = raw.uuid;
  if (uuid !== undefined) {
    if (typeof uuid !== "string") throw new Error(texts.PUX_ITEM);
    return uuid;
  }
  return "content-" + toHex(await sha256(utf8(JSON.stringify(raw)))).slice(0, 40);
}

async function mapItem(
  raw: unknown,
  accountUuid: string,
  vaultUuid: string,
  vaultName: string,
): Promise<OnePuxItem> {
  if (!isObject(raw) || !isObject(raw.overview) || !isObject(raw.details))
    throw new Error(texts.PUX_ITEM);
  const uuid = await itemUuid(raw);
  const source = [accountUuid, vaultUuid, uuid];
  if (!source.every((part) => SOURCE_PART.test(part))) throw new Error(texts.PUX_REFERENCE);
  const details = raw.details;
  const sink = new FieldSink();
  loginFields(sink, details);
  sink.fill("password", text(details.password));
  sectionFields(sink, details, text(raw.categoryUuid) ?? "");
  const notes = text(details.notesPlain);
  if (notes !== undefined && notes !== "") sink.fields.notes = notes;
  const sourceId = source.join("/");
  const overview = overviewOf(raw, raw.overview, "", vaultName);
  overview.category = categoryOf(raw.categoryUuid, sink.fields, overview.urls ?? []);
  const out: Details = {
    fields: sink.fields,
    _onePasswordDetails: details,
    _onePasswordSource: sourceId,
  };
  if (sink.custom.length > 0) out.custom = sink.custom;
  const past = history(details);
  if (past.length > 0) out.passwordHistory = past;
  return { source: sourceId, raw, overview, details: out };
}

/** The items of a 1PUX export.data document, at most 10,000, each listed once. */
export async function onePuxItems(data: unknown): Promise<OnePuxItem[]> {
  const accounts = isObject(data) ? data.accounts : undefined;
  if (!Array.isArray(accounts) || accounts.length === 0) throw new Error(texts.PUX_ACCOUNTS);
  const out: OnePuxItem[] = [];
  const seen = new Set<string>();
  for (const account of accounts) {
    const accountUuid = uuidOf(account, texts.PUX_VAULTS);
    for (const vault of list((account as Json).vaults, texts.PUX_VAULTS)) {
      const vaultUuid = uuidOf(vault, texts.PUX_ITEMS);
      const vaultName = text(((vault as Json).attrs as Json).name) ?? "Vault";
      for (const raw of list((vault as Json).items, texts.PUX_ITEMS)) {
        const item = await mapItem(raw, accountUuid, vaultUuid, vaultName);
        if (seen.has(item.source)) throw new Error(texts.PUX_TWICE);
        seen.add(item.source);
        out.push(item);
        if (out.length > texts.MAX_1PUX_ITEMS) throw new Error(texts.PUX_TOO_MANY);
      }
    }
  }
  return out;
}
