import { VaultsPanel } from "../../sharing/VaultsPanel";

/** "Vaults": each vault with its people, renaming and deleting; creating a vault. */
export function VaultsSection() {
  return <VaultsPanel />;
}
