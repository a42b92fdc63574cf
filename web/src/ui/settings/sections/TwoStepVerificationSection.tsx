import { useVaultState } from "../../vault/vault-context";
import { SecondFactors } from "../parts/SecondFactors";
import { SettingsCard } from "../SettingsCard";

export function TwoStepVerificationSection() {
  const state = useVaultState();
  if (state === null) return null;
  return (
    <SettingsCard
      title="Two-step verification"
      lead={
        state.synced
          ? "A code from your phone, as well as your password, when a new device signs in."
          : "Two-step verification protects signing in to your sync server. Turn on sync to use it."
      }
    >
      {state.synced && <SecondFactors />}
    </SettingsCard>
  );
}
