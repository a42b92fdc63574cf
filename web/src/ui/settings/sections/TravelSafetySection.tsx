import { SettingsCard } from "../SettingsCard";
import { TravelSafetyCard } from "../../recovery/TravelSafetyCard";

/** "Travel safety": the account's travel switch and each vault's "Safe for travel" mark. */
export function TravelSafetySection() {
  return (
    <SettingsCard title="Travel safety">
      <TravelSafetyCard />
    </SettingsCard>
  );
}
