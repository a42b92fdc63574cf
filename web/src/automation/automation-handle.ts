import type { Engine } from "../engine/engine";
import { lock, unlock } from "../engine/session/unlock";
import { searchHandler } from "../engine/handlers/search";
import { listItems, saveItem, trashItem, type ItemDraft } from "../engine/items/item-ops";
import { createVault, defaultVault } from "../engine/items/vault-ops";
import { createAccount, type CreateAccountInput } from "../engine/session/create-account";
import { signIn, type SignInInput } from "../engine/session/sign-in";

/**
 * What end-to-end tests and benchmarks drive until the screens exist. Present only while a
 * WebDriver session controls the page, which only developer builds allow.
 */
export function automationHandle(engine: Engine) {
  return {
    engine,
    state: () => engine.state(),
    outbox: () => engine.loadOutbox(),
    createAccount: (input: CreateAccountInput) => createAccount(engine, input),
    signIn: (input: SignInInput) => signIn(engine, input),
    unlock: (password: string) => unlock(engine, password),
    lock: () => lock(engine),
    sync: () => engine.sync(),
    listItems: () => listItems(engine),
    defaultVault: () => defaultVault(engine),
    createVault: (name: string) => createVault(engine, name),
    saveItem: (draft: ItemDraft) => saveItem(engine, draft),
    trashItem: (id: string) => trashItem(engine, id),
    search: (payload: unknown) => searchHandler(engine, payload),
  };
}

export type AutomationHandle = ReturnType<typeof automationHandle>;

declare global {
  interface Window {
    __obelinAutomation?: AutomationHandle;
  }
}

export function exposeForAutomation(engine: Engine): void {
  if (navigator.webdriver) window.__obelinAutomation = automationHandle(engine);
}
