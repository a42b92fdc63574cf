import { useState } from "react";
import { Button, PasswordField, TextField } from "../components";
import { DEFAULT_SERVER_URL } from "../build-settings";
import { errorText } from "../feedback/error-text";
import { signIn } from "../vault/engine-api";
import { useCall } from "../vault/vault-context";
import { canSignIn, deviceName } from "./account-rules";
import { ForgotPasswordLink } from "../recovery/ForgotPasswordLink";
import { AuthCard } from "./AuthCard";
import { GoogleConfirmed } from "./GoogleConfirmed";
import type { GoogleResult } from "./google";

export interface SignInProps {
  google: GoogleResult | null;
  onBack: () => void;
}

export function SignIn({ google, onBack }: SignInProps) {
  const call = useCall();
  const [email, setEmail] = useState(google?.email ?? "");
  const [secretKey, setSecretKey] = useState("");
  const [password, setPassword] = useState("");
  const [server, setServer] = useState(DEFAULT_SERVER_URL);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const enabled = canSignIn({ email, secretKey, password }) && !busy;

  const submit = () => {
    if (!enabled) return;
    setBusy(true);
    setError(null);
    call((engine) =>
      signIn(engine, {
        serverUrl: google !== null ? DEFAULT_SERVER_URL : server,
        email,
        secretKey,
        password,
        deviceName: deviceName(navigator.userAgent),
        ...(google !== null ? { googleProof: google.googleProof } : {}),
      }),
    ).then(
      () => undefined,
      (e: unknown) => {
        setError(errorText(e));
        setBusy(false);
      },
    );
  };

  return (
    <AuthCard
      title="Sign in on this device"
      onBack={busy ? undefined : onBack}
      foot={
        <ForgotPasswordLink
          from={() => ({
            email: email.trim(),
            serverUrl: google !== null ? DEFAULT_SERVER_URL : server,
            fromLock: false,
            deviceOnly: false,
          })}
        />
      }
    >
      <form
        className="form"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        {google !== null && (
          <GoogleConfirmed
            email={google.email}
            text="Unlock your vault with your master password and Secret Key. Google cannot decrypt your passwords."
          />
        )}
        <TextField
          label="Email"
          type="email"
          value={email}
          onChange={setEmail}
          autoComplete="username"
          isReadOnly={google !== null}
          autoFocus={google === null}
        />
        <TextField
          label="Secret Key"
          value={secretKey}
          onChange={setSecretKey}
          mono
          placeholder="BR-XXXXXX-XXXXX-…"
          autoComplete="off"
          hint="It's in your Recovery Kit, or in Settings on a device you're already signed in to."
          autoFocus={google !== null}
        />
        <PasswordField label="Master password" value={password} onChange={setPassword} />
        {google === null && (
          <TextField label="Server" type="url" value={server} onChange={setServer} />
        )}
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
          busyText="Signing in…"
        >
          Sign in
        </Button>
      </form>
    </AuthCard>
  );
}
