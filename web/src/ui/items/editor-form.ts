/**
 * The item editor's form: what it starts from, what it refuses, and the item a save
 * makes of it. Values keep what was typed; only the draft is cleaned.
 */
import { categoryFields, hasWebsites } from "./field-catalog";
import type { DecryptedItem, Details, ItemDraft, Overview, VaultSummary } from "./item-actions";
import { defaultVault } from "./item-actions";

export interface CustomFieldInput {
  label: string;
  value: string;
  concealed: boolean;
}

export interface EditorForm {
  category: string;
  title: string;
  vaultId: string;
  fields: Record<string, string>;
  websites: string[];
  custom: CustomFieldInput[];
  tags: string;
  favorite: boolean;
}

export const NEW_ITEM_CATEGORY = "login";
export const TITLE_MISSING = "Give this item a title";
export const VAULT_MISSING = "Choose a vault";

export function writableVaults(vaults: readonly VaultSummary[]): VaultSummary[] {
  return vaults.filter((vault) => vault.role !== "viewer");
}

/** The "Vault" choice appears only when there is more than one place to save to. */
export function showsVaultChoice(vaults: readonly VaultSummary[]): boolean {
  return writableVaults(vaults).length > 1;
}

export function vaultChoiceLabel(vault: VaultSummary): string {
  return vault.shared ? vault.name + " (shared)" : vault.name;
}

export function isViewOnly(vaultId: string, vaults: readonly VaultSummary[]): boolean {
  return vaults.find((vault) => vault.id === vaultId)?.role === "viewer";
}

/** Where a new item starts: the default vault, else the first one that can be written to. */
export function startingVault(vaults: readonly VaultSummary[], wanted?: string | null): string {
  const writable = writableVaults(vaults);
  if (wanted != null && writable.some((vault) => vault.id === wanted)) return wanted;
  return (defaultVault(vaults) ?? writable[0])?.id ?? "";
}

function textValue(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function newItemForm(
  vaults: readonly VaultSummary[],
  category: string = NEW_ITEM_CATEGORY,
  vaultId?: string | null,
): EditorForm {
  return {
    category,
    title: "",
    vaultId: startingVault(vaults, vaultId),
    fields: {},
    websites: [""],
    custom: [],
    tags: "",
    favorite: false,
  };
}

export function formFromItem(item: DecryptedItem): EditorForm {
  const fields: Record<string, string> = {};
  for (const field of categoryFields(item.overview.category))
    fields[field.key] = textValue(item.details.fields[field.key]);
  const urls = item.overview.urls ?? [];
  return {
    category: item.overview.category,
    title: item.overview.title,
    vaultId: item.vaultId,
    fields,
    websites: urls.length > 0 ? [...urls] : [""],
    custom: (item.details.custom ?? []).map((field) => ({ ...field })),
    tags: (item.overview.tags ?? []).join(", "),
    favorite: item.overview.favorite === true,
  };
}

export interface FormErrors {
  title?: string;
  vault?: string;
}

export function validateForm(form: EditorForm, vaults: readonly VaultSummary[]): FormErrors {
  const errors: FormErrors = {};
  if (form.title.trim() === "") errors.title = TITLE_MISSING;
  if (!writableVaults(vaults).some((vault) => vault.id === form.vaultId))
    errors.vault = VAULT_MISSING;
  return errors;
}

export function splitTags(text: string): string[] {
  return text
    .split(",")
    .map((tag) => tag.trim())
    .filter((tag) => tag !== "");
}

function isBlank(text: string): boolean {
  return text.trim() === "";
}

function cleanFields(form: EditorForm, old: Record<string, unknown>): Record<string, unknown> {
  const editable = new Set(
    categoryFields(form.category)
      .filter((field) => !field.readOnly)
      .map((field) => field.key),
  );
  const fields = Object.fromEntries(Object.entries(old).filter(([key]) => !editable.has(key)));
  for (const key of editable) {
    const value = form.fields[key] ?? "";
    if (!isBlank(value)) fields[key] = value;
  }
  return fields;
}

function cleanOverview(form: EditorForm, old: Overview | null): Overview {
  const overview: Overview = {
    ...old,
    category: form.category,
    title: form.title.trim(),
    favorite: form.favorite,
  };
  if (hasWebsites(form.category)) {
    const urls = form.websites.map((url) => url.trim()).filter((url) => url !== "");
    if (urls.length > 0) overview.urls = urls;
    else delete overview.urls;
  }
  const tags = splitTags(form.tags);
  if (tags.length > 0) overview.tags = tags;
  else delete overview.tags;
  return overview;
}

function cleanDetails(form: EditorForm, old: Details | null): Details {
  const details: Details = { ...old, fields: cleanFields(form, old?.fields ?? {}) };
  const custom = form.custom
    .filter((field) => !isBlank(field.label) || !isBlank(field.value))
    .map((field) => ({
      label: field.label.trim(),
      value: field.value,
      concealed: field.concealed,
    }));
  if (custom.length > 0) details.custom = custom;
  else delete details.custom;
  return details;
}

/**
 * The draft a save sends. Empty fields are removed rather than stored as empty text;
 * what the editor does not show (fields outside the category, the archived mark, the
 * password history, attachments, import records) is carried over untouched.
 */
export function draftFromForm(form: EditorForm, old: DecryptedItem | null): ItemDraft {
  return {
    ...(old === null ? {} : { id: old.id }),
    vaultId: form.vaultId,
    overview: cleanOverview(form, old?.overview ?? null),
    details: cleanDetails(form, old?.details ?? null),
  };
}

/** The draft for a one-step change made from the item view (favourite, archive, convert). */
export function draftWithOverview(
  item: DecryptedItem,
  change: (overview: Overview) => Overview,
): ItemDraft {
  return {
    id: item.id,
    vaultId: item.vaultId,
    overview: change({ ...item.overview }),
    details: item.details,
  };
}
