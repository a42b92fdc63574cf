import { useState } from "react";
import { Button, Checkbox, PasswordField, RadioGroup, TextField } from "../components";
import { DEFAULT_SERVER_URL, TERMS_URL } from "../build-settings";
import { errorText } from "../feedback/error-text";
import { createAccount, TERMS_VERSION } from "../vault/engine-api";
import { useCall } from "../vault/vault-context";
import {
  canCreate,
  confirmError,
  deviceName,
  passwordError,
  type CreateForm,
  type Storage,
} from "./account-rules";
import { AuthCard } from "./AuthCard";
import { GoogleConfirmed } from "./GoogleConfirmed";
import { TermsLinks } from "./TermsLinks";
import type { GoogleResult } from "./google";

export interface CreateAccountProps {
  google: GoogleResult | null;
  onBack: () => void;
  onCreated: (secretKey: string) => void;
}

const STORAGE_OPTIONS = [
  {
    value: "device",
    label: "Keep my vault on this device",
    hint: "Stored in this browser only. Clearing site data erases it, so export backups.",
  },
  {
    value: "sync",
    label: "Also sync across my devices",
    hint: "Your vault is encrypted here first; the sync server never sees your data.",
  },
] as const;

export function CreateAccount({ google, onBack, onCreated }: CreateAccountProps) {
  const call = useCall();
  const [form, setForm] = useState<CreateForm>({
    email: google?.email ?? "",
    password: "",
    confirm: "",
    storage: "sync",
    server: DEFAULT_SERVER_URL,
    understood: false,
    terms: false,
  });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const set =
    <K extends keyof CreateForm>(key: K) =>
    (value: CreateForm[K]) => {
      setForm((f) => ({ ...f, [key]: value }));
    };
  const enabled = canCreate(form) && !busy;

  const submit = () => {
    if (!enabled) return;
    setBusy(true);
    setError(null);
    const serverUrl =
      google !== null ? DEFAULT_SERVER_URL : form.storage === "sync" ? form.server : null;
    call((engine) =>
      createAccount(engine, {
        serverUrl,
        email: form.email,
        password: form.password,
        termsAccepted: true,
        termsVersion: TERMS_VERSION,
        deviceName: deviceName(navigator.userAgent),
        ...(google !== null ? { googleProof: google.googleProof } : {}),
      }),
    ).then(
      (secretKey) => {
        onCreated(secretKey);
      },
      (e: unknown) => {
        setError(errorText(e));
        setBusy(false);
      },
    );
  };

  return (
    <AuthCard title="Create your account" onBack={busy ? undefined : onBack}>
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
            text="Choose a master password to encrypt your new vault. Google never receives it."
          />
        )}
        <TextField
          label="Email"
          type="email"
          value={form.email}
          onChange={set("email")}
          autoComplete="email"
          isReadOnly={google !== null}
          autoFocus={google === null}
        />
        <PasswordField
          label="Master password"
          value={form.password}
          onChange={set("password")}
          strength
          autoComplete="new-password"
          hint="At least 10 characters. A few random words works well."
          error={passwordError(form.password)}
          autoFocus={google !== null}
        />
        <PasswordField
          label="Confirm master password"
          value={form.confirm}
          onChange={set("confirm")}
          autoComplete="new-password"
          error={confirmError(form.password, form.confirm)}
        />
        {google === null && (
          <>
            <RadioGroup<Storage>
              label="Where to keep your vault"
              value={form.storage}
              onChange={set("storage")}
              options={STORAGE_OPTIONS}
            />
            {form.storage === "sync" && (
              <TextField
                label="Server"
                type="url"
                value={form.server}
                onChange={set("server")}
                hint="Where your encrypted vault syncs."
              />
            )}
          </>
        )}
        <div className="check-list">
          <Checkbox isSelected={form.understood} onChange={set("understood")}>
            I understand nobody — including Obelin — can recover my master password.
          </Checkbox>
          <TermsLinks />
          <Checkbox isSelected={form.terms} onChange={set("terms")}>
            I am at least 18 and agree to the{" "}
            <a
              href={TERMS_URL}
              target="_blank"
              rel="noreferrer"
              onClick={(e) => {
                e.stopPropagation();
              }}
            >
              Obelin Terms of Use
            </a>{" "}
            (version {TERMS_VERSION}).
          </Checkbox>
        </div>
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
          busyText="Generating your keys…"
        >
          Create account
        </Button>
      </form>
    </AuthCard>
  );
}
