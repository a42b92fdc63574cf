import { KeyRound } from "lucide-react";
import { useState } from "react";
import { Button, PasswordField, RadioGroup, Switch } from "../../components";
import { useNotify } from "../../feedback/notices";
import { changePassword, setSettings } from "../../vault/engine-api";
import { useVaultState } from "../../vault/vault-context";
import { useAction } from "../parts/use-action";
import { AUTO_LOCK_CHOICES, changePasswordCheck, type NewPasswordForm } from "../settings-rules";
import { SettingsActions, SettingsCard } from "../SettingsCard";

/** Auto-lock, clipboard clearing and the master password; settings apply as they are chosen. */
export function SecuritySection() {
  const state = useVaultState();
  const { run } = useAction();
  const [changing, setChanging] = useState(false);
  if (state === null) return null;
  const minutes = String(state.settings.autoLockMinutes);
  const choice = AUTO_LOCK_CHOICES.some((c) => c.value === minutes) ? minutes : "10";
  return (
    <SettingsCard title="Security">
      <RadioGroup
        label="Lock automatically"
        value={choice}
        orientation="horizontal"
        options={AUTO_LOCK_CHOICES}
        onChange={(value) => {
          run((engine) => setSettings(engine, { autoLockMinutes: Number(value) }));
        }}
      />
      <div className="settings-switch">
        <Switch
          isSelected={state.settings.clearClipboard}
          onChange={(on) => {
            run((engine) => setSettings(engine, { clearClipboard: on }));
          }}
        >
          Clear copied passwords
        </Switch>
        <p className="settings-hint">
          Empties the clipboard 90 seconds after you copy from Obelin.
        </p>
      </div>
      <div className="settings-switch">
        <Switch
          isSelected={state.settings.oneShotClipboard}
          isDisabled={!state.settings.clearClipboard}
          onChange={(on) => {
            run((engine) => setSettings(engine, { oneShotClipboard: on }));
          }}
        >
          Paste copied passwords only once
        </Switch>
        <p className="settings-hint">
          The first paste takes the value and the clipboard is emptied right after.
        </p>
      </div>
      <div className="settings-subcard">
        <h3>Master password</h3>
        {changing ? (
          <ChangePasswordForm
            onDone={() => {
              setChanging(false);
            }}
          />
        ) : (
          <SettingsActions>
            <Button
              icon={KeyRound}
              onPress={() => {
                setChanging(true);
              }}
            >
              Change master password
            </Button>
          </SettingsActions>
        )}
      </div>
    </SettingsCard>
  );
}

const EMPTY: NewPasswordForm = { current: "", next: "", confirm: "" };

export function ChangePasswordForm({ onDone }: { onDone: () => void }) {
  const notify = useNotify();
  const { busy, run } = useAction();
  const [form, setForm] = useState(EMPTY);
  const check = changePasswordCheck(form);
  const set = (key: keyof NewPasswordForm) => (value: string) => {
    setForm((f) => ({ ...f, [key]: value }));
  };
  const submit = () => {
    if (!check.ready || busy) return;
    run(
      (engine) => changePassword(engine, form.current, form.next),
      () => {
        setForm(EMPTY);
        notify("Master password changed on all devices", "success");
        onDone();
      },
    );
  };
  return (
    <form
      className="settings-form"
      aria-label="Change master password"
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      <PasswordField
        label="Current master password"
        value={form.current}
        onChange={set("current")}
        isDisabled={busy}
        autoFocus
      />
      <PasswordField
        label="New master password"
        value={form.next}
        onChange={set("next")}
        autoComplete="new-password"
        strength
        error={check.weak}
        isDisabled={busy}
      />
      <PasswordField
        label="Confirm new master password"
        value={form.confirm}
        onChange={set("confirm")}
        autoComplete="new-password"
        error={check.mismatch}
        isDisabled={busy}
      />
      <SettingsActions>
        <Button
          type="submit"
          variant="primary"
          isDisabled={!check.ready}
          busy={busy}
          busyText="Changing password…"
        >
          Change password
        </Button>
        <Button
          variant="quiet"
          isDisabled={busy}
          onPress={() => {
            setForm(EMPTY);
            onDone();
          }}
        >
          Cancel
        </Button>
      </SettingsActions>
    </form>
  );
}
