import { RadioGroup } from "../../components";
import { setSettings } from "../../vault/engine-api";
import { useVaultState } from "../../vault/vault-context";
import { useAction } from "../parts/use-action";
import { THEME_CHOICES, themeChoice } from "../settings-rules";
import { SettingsCard } from "../SettingsCard";

/** The theme changes as soon as it is chosen: the window follows the stored setting. */
export function AppearanceSection() {
  const state = useVaultState();
  const { run } = useAction();
  if (state === null) return null;
  return (
    <SettingsCard title="Appearance">
      <RadioGroup
        label="Theme"
        value={themeChoice(state.settings.theme)}
        orientation="horizontal"
        options={THEME_CHOICES}
        onChange={(theme) => {
          run((engine) => setSettings(engine, { theme }));
        }}
      />
    </SettingsCard>
  );
}
