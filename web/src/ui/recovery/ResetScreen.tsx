import { useState } from "react";
import { Button, PasswordField, TextField } from "../components";
import { errorText } from "../feedback/error-text";
import { AuthCard } from "../onboarding/AuthCard";
import { confirmError, deviceName, passwordError } from "../onboarding/account-rules";
import type { Recovered } from "../vault/engine-api";
import { useCall } from "../vault/vault-context";
import { recoverAccount } from "./recovery-calls";
import { RecoveryCodeCard } from "./RecoveryCodeCard";
import { useReset, type ResetStart } from "./reset-context";
import { canReset, type ResetForm } from "./reset-rules";

/** "Reset your master password", then what the reset gave back; it covers every other screen. */
export function ResetScreen({ start }: { start: ResetStart }) {
  const { end } = useReset();
  const [done, setDone] = useState<Recovered | null>(null);
  if (done !== null) return <ResetDone recovered={done} newDevice={!start.fromLock} onOpen={end} />;
  return <ResetFormCard start={start} onBack={end} onDone={setDone} />;
}

interface ResetFormCardProps {
  start: ResetStart;
  onBack: () => void;
  onDone: (recovered: Recovered) => void;
}

function ResetFormCard({ start, onBack, onDone }: ResetFormCardProps) {
  const call = useCall();
  const [form, setForm] = useState<ResetForm>({
    email: start.email,
    server: start.serverUrl,
    code: "",
    password: "",
    confirm: "",
  });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const needsServer = !start.fromLock && !start.deviceOnly;
  const enabled = canReset(form, needsServer) && !busy;
  const set = (key: keyof ResetForm) => (value: string) => {
    setForm((f) => ({ ...f, [key]: value }));
  };

  const submit = () => {
    if (!enabled) return;
    setBusy(true);
    setError(null);
    call((engine) =>
      recoverAccount(engine, {
        email: form.email,
        recoveryCode: form.code,
        newPassword: form.password,
        serverUrl: start.deviceOnly ? null : needsServer ? form.server : start.serverUrl || null,
        deviceName: deviceName(navigator.userAgent),
      }),
    ).then(onDone, (e: unknown) => {
      setError(errorText(e));
      setBusy(false);
    });
  };

  return (
    <AuthCard
      title="Reset your master password"
      lead="Enter the recovery code you saved. You'll choose a new master password and get a new recovery code; your items stay exactly as they are."
      onBack={busy ? undefined : onBack}
    >
      <form
        className="form"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <TextField
          label="Email"
          type="email"
          value={form.email}
          onChange={set("email")}
          autoComplete="username"
          isReadOnly={start.fromLock}
          autoFocus={!start.fromLock && form.email === ""}
        />
        {needsServer && (
          <TextField label="Server" type="url" value={form.server} onChange={set("server")} />
        )}
        <TextField
          label="Recovery code"
          value={form.code}
          onChange={set("code")}
          mono
          placeholder="RC-XXXX-XXXX-…"
          autoComplete="off"
          hint="It's in your Recovery Kit and starts with RC-."
          autoFocus={start.fromLock || form.email !== ""}
        />
        <PasswordField
          label="New master password"
          value={form.password}
          onChange={set("password")}
          strength
          autoComplete="new-password"
          hint="At least 10 characters. A few random words works well."
          error={passwordError(form.password)}
        />
        <PasswordField
          label="Confirm new master password"
          value={form.confirm}
          onChange={set("confirm")}
          autoComplete="new-password"
          error={confirmError(form.password, form.confirm)}
        />
        {error !== null && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        <Button
          type="submit"
          variant="primary"
          wide
          isDisabled={!enabled}
          busy={busy}
          busyText="Resetting…"
        >
          Reset master password
        </Button>
      </form>
    </AuthCard>
  );
}

interface ResetDoneProps {
  recovered: Recovered;
  /** Signed in from the sign-in form: the Secret Key came out of the recovery data. */
  newDevice: boolean;
  onOpen: () => void;
}

function ResetDone({ recovered, newDevice, onOpen }: ResetDoneProps) {
  const synced = recovered.serverUrl !== null;
  return (
    <AuthCard
      title="Master password reset"
      lead={
        synced
          ? "Your vault is unlocked. Other devices were signed out: unlock them with your new master password."
          : "Your vault is unlocked with your new master password."
      }
    >
      {newDevice && (
        <div className="recovered-key">
          <p className="recovery-code-label" id="recovered-key-label">
            Your Secret Key
          </p>
          <code className="mono" aria-labelledby="recovered-key-label">
            {recovered.secretKey}
          </code>
        </div>
      )}
      {recovered.recoveryCode !== null ? (
        <>
          <p className="muted">Your old recovery code no longer works. Here is your new one.</p>
          <RecoveryCodeCard
            recoveryCode={recovered.recoveryCode}
            email={recovered.email}
            serverUrl={recovered.serverUrl}
            secretKey={recovered.secretKey}
            doneLabel="Open my vault"
            onDone={onOpen}
          />
        </>
      ) : (
        <div className="form">
          <div className="inline-notice" data-kind="warning" role="status">
            <p>
              Your old recovery code no longer works, and a new one couldn't be saved. Set one up
              now in Settings &gt; Account recovery.
            </p>
          </div>
          <Button variant="primary" wide onPress={onOpen}>
            Open my vault
          </Button>
        </div>
      )}
    </AuthCard>
  );
}
