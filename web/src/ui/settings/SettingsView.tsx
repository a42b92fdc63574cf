import { AccountSection } from "./sections/AccountSection";
import { SyncAcrossDevicesSection } from "./sections/SyncAcrossDevicesSection";
import { SecuritySection } from "./sections/SecuritySection";
import { TwoStepVerificationSection } from "./sections/TwoStepVerificationSection";
import { DevicesSection } from "./sections/DevicesSection";
import { AccountRecoverySection } from "./sections/AccountRecoverySection";
import { DeviceUnlockSection } from "./sections/DeviceUnlockSection";
import { AgentsCard } from "./sections/AgentsCard";
import { VaultHealthChecksSection } from "./sections/VaultHealthChecksSection";
import { AppearanceSection } from "./sections/AppearanceSection";
import { SharingSection } from "./sections/SharingSection";
import { VaultsSection } from "./sections/VaultsSection";
import { TravelSafetySection } from "./sections/TravelSafetySection";
import { ImportExportSection } from "./sections/ImportExportSection";
import { LegalPrivacySection } from "./sections/LegalPrivacySection";
import { ThisDeviceSection } from "./sections/ThisDeviceSection";
import { DeleteAccountSection } from "./sections/DeleteAccountSection";
import "./settings.css";

/** The settings screen: one scrolling page of sections, in a fixed order. */
export function SettingsView({ focus }: { focus?: "import" }) {
  return (
    <div className="settings-view" role="region" aria-labelledby="settings-title">
      <h1 id="settings-title">Settings</h1>
      <AccountSection />
      <SyncAcrossDevicesSection />
      <SecuritySection />
      <TwoStepVerificationSection />
      <DevicesSection />
      <AccountRecoverySection />
      <DeviceUnlockSection />
      <AgentsCard />
      <VaultHealthChecksSection />
      <AppearanceSection />
      <SharingSection />
      <VaultsSection />
      <TravelSafetySection />
      <ImportExportSection focus={focus === "import"} />
      <LegalPrivacySection />
      <ThisDeviceSection />
      <DeleteAccountSection />
    </div>
  );
}
