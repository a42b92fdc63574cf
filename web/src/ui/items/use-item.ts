/** The item screens' view of the vault: one item, the vaults, and the actions that change them. */
import { useCallback, useEffect, useMemo, useRef } from "react";
import { useCall, useVaultData } from "../vault/vault-context";
import {
  itemActions,
  type DecryptedItem,
  type ItemActions,
  type VaultSummary,
} from "./item-actions";

// The item a save just answered, until the next listing shows it: the view never flashes
// "isn't here anymore" after adding an item, and an editor opened right after a change
// (as "Convert to login" does) never starts from the item as it was before.
let justSaved: { item: DecryptedItem; items: readonly DecryptedItem[] } | null = null;

export interface ItemLookup {
  loading: boolean;
  item: DecryptedItem | null;
  items: readonly DecryptedItem[];
  vaults: readonly VaultSummary[];
}

export function useItem(itemId: string | null): ItemLookup {
  const data = useVaultData();
  return useMemo(() => {
    let item = itemId === null ? null : (data.items.find((entry) => entry.id === itemId) ?? null);
    if (justSaved !== null && justSaved.item.id === itemId && justSaved.items === data.items)
      item = justSaved.item;
    return {
      loading: data.status === "idle" || data.status === "loading",
      item,
      items: data.items,
      vaults: data.vaults,
    };
  }, [data, itemId]);
}

/** Saves through the engine and remembers the answer until the listing catches up. */
export function useItemActions(): ItemActions {
  const call = useCall();
  const data = useVaultData();
  const items = useRef(data.items);
  useEffect(() => {
    items.current = data.items;
  }, [data.items]);
  const remember = useCallback((item: DecryptedItem) => {
    justSaved = { item, items: items.current };
  }, []);
  return useMemo(() => {
    const actions = itemActions(call);
    return {
      ...actions,
      save: async (draft) => {
        const saved = await actions.save(draft);
        remember(saved);
        return saved;
      },
    };
  }, [call, remember]);
}
