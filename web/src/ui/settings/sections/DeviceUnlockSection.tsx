import { SettingsCard } from "../SettingsCard";

/** The desktop program on Linux has no way to confirm the person at the computer. */
export const DEVICE_UNLOCK_UNAVAILABLE =
  "This computer can't confirm it's you for Obelin yet: unlocking with your device isn't available on Linux.";

export function DeviceUnlockSection() {
  return <SettingsCard title="Unlock with your device" lead={DEVICE_UNLOCK_UNAVAILABLE} />;
}
