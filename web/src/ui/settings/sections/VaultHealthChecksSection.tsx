import { Switch } from "../../components";
import { setSettings } from "../../vault/engine-api";
import { useVaultState } from "../../vault/vault-context";
import { useAction } from "../parts/use-action";
import { SettingsCard } from "../SettingsCard";

/** The two checks that ask outside services; both stay off until chosen. */
export function VaultHealthChecksSection() {
  const state = useVaultState();
  const { run } = useAction();
  if (state === null) return null;
  return (
    <SettingsCard title="Vault health checks">
      <div className="settings-switch">
        <Switch
          isSelected={state.settings.checkExposedPasswords}
          onChange={(on) => {
            run((engine) => setSettings(engine, { checkExposedPasswords: on }));
          }}
        >
          Check for exposed passwords
        </Switch>
        <p className="settings-hint">
          Only the first 5 characters of each password's SHA-1 hash are sent to the Have I Been
          Pwned range service. Your passwords never leave this device.
        </p>
      </div>
      <div className="settings-switch">
        <Switch
          isSelected={state.settings.checkBreachedSites}
          onChange={(on) => {
            run((engine) => setSettings(engine, { checkBreachedSites: on }));
          }}
        >
          Check for breached sites
        </Switch>
        <p className="settings-hint">
          The public list of breached sites is downloaded and compared with your saved sites on this
          device.
        </p>
      </div>
    </SettingsCard>
  );
}
