/**
 * The one place where the item screens and the generator reach the vault engine. The
 * engine's core may be reshaped; only this file needs to follow it.
 */
import type { Engine } from "../../engine/engine";
import { generateApiKey } from "../../engine/generators/api-key";
import { generatePassword, generatorBitsText } from "../../engine/generators/generate-password";
import { passwordStrength, type StrengthResult } from "../../engine/generators/password-strength";
import {
  DEFAULT_PASSPHRASE,
  DEFAULT_RANDOM,
  type GeneratorSettings,
  type PassphraseSettings,
  type RandomSettings,
} from "../../engine/generators/settings";
import { generateSshKey, type SshKey } from "../../engine/generators/ssh-key";
import { totpCode, type TotpCode } from "../../engine/generators/totp-code";
import { defaultVault } from "../../engine/records/default-vault";
import {
  ITEM_KINDS,
  itemKind,
  type FieldSpec,
  type ItemKind,
} from "../../engine/records/item-kinds";
import type { DecryptedItem, Details, Overview, VaultSummary } from "../../engine/records/types";
import {
  purgeItem,
  restoreItem,
  saveItem,
  trashItem,
  type ItemDraft,
} from "../../engine/items/item-ops";

export type {
  DecryptedItem,
  Details,
  FieldSpec,
  GeneratorSettings,
  ItemDraft,
  ItemKind,
  Overview,
  PassphraseSettings,
  RandomSettings,
  SshKey,
  StrengthResult,
  TotpCode,
  VaultSummary,
};
export {
  DEFAULT_PASSPHRASE,
  DEFAULT_RANDOM,
  defaultVault,
  generateApiKey,
  generatePassword,
  generateSshKey,
  generatorBitsText,
  ITEM_KINDS,
  itemKind,
  passwordStrength,
  totpCode,
};

/** What the item screens change in the vault; every call fails with the engine's text. */
export interface ItemActions {
  save(draft: ItemDraft): Promise<DecryptedItem>;
  trash(itemId: string): Promise<void>;
  restore(itemId: string): Promise<void>;
  purge(itemId: string): Promise<void>;
}

/** Runs one engine operation; the window's call layer re-arms auto-lock and handles "Verify it's you". */
export type EngineRunner = <T>(operation: (engine: Engine) => Promise<T>) => Promise<T>;

export function itemActions(run: EngineRunner): ItemActions {
  return {
    save: (draft) => run((engine) => saveItem(engine, draft)),
    trash: (itemId) => run((engine) => trashItem(engine, itemId)),
    restore: (itemId) => run((engine) => restoreItem(engine, itemId)),
    purge: (itemId) => run((engine) => purgeItem(engine, itemId)),
  };
}

/** An error's own text: the engine's operations fail with the words the screen shows. */
export function failureText(e: unknown): string {
  return e instanceof Error && e.message !== "" ? e.message : "Something went wrong";
}
