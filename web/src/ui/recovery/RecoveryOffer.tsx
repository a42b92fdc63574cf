import { useState } from "react";
import { Button, PasswordField } from "../components";
import { errorText } from "../feedback/error-text";
import { AuthCard } from "../onboarding/AuthCard";
import type { NewRecoveryCode } from "../vault/engine-api";
import { useCall, useVaultState } from "../vault/vault-context";
import { setupRecovery } from "./recovery-calls";
import { RecoveryCodeCard } from "./RecoveryCodeCard";

/** Right after a new account's Secret Key was saved: the offer to make a recovery code. */
export function RecoveryOffer({ onDone }: { onDone: () => void }) {
  const state = useVaultState();
  const call = useCall();
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [made, setMade] = useState<NewRecoveryCode | null>(null);

  if (made !== null)
    return (
      <AuthCard title="Save your recovery code">
        <RecoveryCodeCard
          recoveryCode={made.recoveryCode}
          email={state?.email ?? ""}
          serverUrl={state?.serverUrl ?? null}
          secretKey={made.secretKey}
          doneLabel="Open my vault"
          onDone={onDone}
        />
      </AuthCard>
    );

  const submit = () => {
    if (password === "" || busy) return;
    setBusy(true);
    setError(null);
    call((engine) => setupRecovery(engine, password)).then(
      (result) => {
        setPassword("");
        setMade(result);
      },
      (e: unknown) => {
        setError(errorText(e));
        setBusy(false);
      },
    );
  };

  return (
    <AuthCard
      title="Add a recovery code"
      lead="Recommended. If you ever forget your master password, a recovery code lets you reset it and keep your vault. Without one, a forgotten master password means starting over."
    >
      <form
        className="form"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <p className="muted">You can also do this later in Settings &gt; Account recovery.</p>
        <PasswordField
          label="Confirm master password"
          value={password}
          onChange={setPassword}
          autoFocus
          error={error}
        />
        <Button
          type="submit"
          variant="primary"
          wide
          isDisabled={password === ""}
          busy={busy}
          busyText="Creating…"
        >
          Create recovery code
        </Button>
        <Button variant="quiet" wide isDisabled={busy} onPress={onDone}>
          Skip for now
        </Button>
      </form>
    </AuthCard>
  );
}
