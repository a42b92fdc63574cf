import { useRef, useState } from "react";
import { Button as AriaButton } from "react-aria-components";
import { Button, PasswordField } from "../components";
import { errorText } from "../feedback/error-text";
import { AuthCard } from "../onboarding/AuthCard";
import { unlock } from "../vault/engine-api";
import { useCall, useVaultState } from "../vault/vault-context";
import { ForgotPasswordLink } from "../recovery/ForgotPasswordLink";
import { SignOutDialog } from "./SignOutDialog";

export function LockScreen() {
  const state = useVaultState();
  const call = useCall();
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [signingOut, setSigningOut] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const email = state?.email ?? "";

  const submit = () => {
    if (password === "" || busy) return;
    setBusy(true);
    setError(null);
    call((engine) => unlock(engine, password)).then(
      () => {
        setPassword("");
        setBusy(false);
      },
      (e: unknown) => {
        setError(errorText(e));
        setPassword("");
        setBusy(false);
        field.current?.focus();
      },
    );
  };

  return (
    <AuthCard
      title="Unlock Obelin"
      foot={
        <>
          <ForgotPasswordLink
            from={() => ({
              email,
              serverUrl: state?.serverUrl ?? "",
              fromLock: true,
              deviceOnly: state?.synced !== true,
            })}
          />
          <button
            type="button"
            className="link-button"
            onClick={() => {
              setSigningOut(true);
            }}
          >
            Sign out of this device
          </button>
        </>
      }
    >
      <AriaButton
        className="account-chip"
        onPress={() => {
          field.current?.focus();
        }}
      >
        <span className="account-initial" aria-hidden="true">
          {(email[0] ?? "?").toUpperCase()}
        </span>
        <span className="account-text">
          <span className="account-email">{email}</span>
          <span className="account-hint">Remembered on this device</span>
        </span>
      </AriaButton>
      <p className="muted">Enter your master password to continue. No Google sign-in needed.</p>
      <form
        className="form"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <PasswordField
          label="Master password"
          value={password}
          onChange={setPassword}
          inputRef={field}
          autoFocus
          error={error}
        />
        <Button
          type="submit"
          variant="primary"
          wide
          isDisabled={password === ""}
          busy={busy}
          busyText="Unlocking…"
        >
          Unlock
        </Button>
      </form>
      <SignOutDialog
        isOpen={signingOut}
        synced={state?.synced ?? false}
        onClose={() => {
          setSigningOut(false);
        }}
      />
    </AuthCard>
  );
}
