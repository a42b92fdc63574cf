import { AccountRecoveryCard } from "../../recovery/AccountRecoveryCard";
import { SettingsCard } from "../SettingsCard";

/** "Account recovery": the recovery code's state, and making or replacing it. */
export function AccountRecoverySection() {
  return (
    <SettingsCard title="Account recovery">
      <AccountRecoveryCard />
    </SettingsCard>
  );
}
