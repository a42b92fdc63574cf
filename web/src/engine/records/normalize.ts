import type {
  AttachmentRecord,
  CustomField,
  Details,
  Overview,
  PasswordHistoryEntry,
} from "./types";

type Json = Record<string, unknown>;

function isObject(value: unknown): value is Json {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function textsOnly(value: unknown[]): string[] {
  return value.filter((entry): entry is string => typeof entry === "string");
}

/** Makes any decrypted overview well-formed; other members are kept as they come. */
export function normalizeOverview(raw: unknown): Overview {
  const source = isObject(raw) ? raw : {};
  const out: Json = { ...source };
  out.category =
    typeof source.category === "string" && source.category !== "" ? source.category : "note";
  out.title = typeof source.title === "string" ? source.title : "Untitled item";
  if (Array.isArray(source.urls)) out.urls = textsOnly(source.urls);
  else delete out.urls;
  if (Array.isArray(source.tags)) out.tags = textsOnly(source.tags);
  else delete out.tags;
  if ("favorite" in out && typeof out.favorite !== "boolean") delete out.favorite;
  if ("archived" in out && typeof out.archived !== "boolean") delete out.archived;
  return out as Overview;
}

function normalizeCustom(value: unknown): CustomField[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter(
      (entry): entry is Json =>
        isObject(entry) && typeof entry.label === "string" && typeof entry.value === "string",
    )
    .map((entry) => ({
      label: entry.label as string,
      value: entry.value as string,
      concealed: entry.concealed === true,
    }));
}

function normalizeHistory(value: unknown): PasswordHistoryEntry[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter(
      (entry): entry is Json =>
        isObject(entry) && typeof entry.value === "string" && typeof entry.changedAt === "string",
    )
    .map((entry) => ({ value: entry.value as string, changedAt: entry.changedAt as string }));
}

const ATTACHMENT_TEXTS = ["id", "name", "mime", "sha256", "key", "addedAt"] as const;

function isAttachment(entry: unknown): entry is AttachmentRecord {
  if (!isObject(entry)) return false;
  const size = entry.size;
  return (
    ATTACHMENT_TEXTS.every((member) => typeof entry[member] === "string") &&
    typeof size === "number" &&
    Number.isInteger(size) &&
    size >= 0 &&
    size < 2 ** 53
  );
}

/** Makes any decrypted details document well-formed; absent members stay absent. */
export function normalizeDetails(raw: unknown): Details {
  const source = isObject(raw) ? raw : {};
  const out: Json = { ...source };
  out.fields = isObject(source.fields) ? { ...source.fields } : {};
  if ("totpSecret" in out && typeof out.totpSecret !== "string") delete out.totpSecret;
  if ("custom" in source) out.custom = normalizeCustom(source.custom);
  if ("passwordHistory" in source) out.passwordHistory = normalizeHistory(source.passwordHistory);
  if ("attachments" in source)
    out.attachments = Array.isArray(source.attachments)
      ? source.attachments.filter(isAttachment)
      : [];
  return out as Details;
}
