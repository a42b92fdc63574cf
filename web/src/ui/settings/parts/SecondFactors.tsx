import { KeyRound, MessageSquare, Smartphone } from "lucide-react";
import { useCallback, useEffect, useState, type ReactNode } from "react";
import {
  Button,
  Checkbox,
  ConfirmPasswordDialog,
  CopyButton,
  Skeleton,
  TextField,
} from "../../components";
import { errorText } from "../../feedback/error-text";
import { useNotify } from "../../feedback/notices";
import {
  beginSmsSetup,
  beginTotpSetup,
  confirmSmsSetup,
  confirmTotpSetup,
  disableMfaMethod,
  mfaStatus,
  regenerateBackupCodes,
  type MfaStatus,
} from "../../vault/engine-api";
import { useCall } from "../../vault/vault-context";
import { SettingsActions } from "../SettingsCard";
import { QrCode } from "./QrCode";
import { useAction } from "./use-action";

/** What the master password is asked for. */
type Guarded =
  | { kind: "totp" }
  | { kind: "sms"; phone: string }
  | { kind: "off"; method: "totp" | "sms" }
  | { kind: "codes" };

type Step =
  | { kind: "status" }
  | { kind: "phone" }
  | { kind: "password"; then: Guarded }
  | { kind: "confirm-totp"; secret: string; uri: string }
  | { kind: "confirm-sms"; phoneHint: string }
  | { kind: "codes"; codes: string[] };

const CODES_TEXT = "Keep these somewhere safe. Each one signs you in once if you can't get a code.";

/** Second factors of a syncing account: set-up, confirmation, turning off and backup codes. */
export function SecondFactors() {
  const call = useCall();
  const notify = useNotify();
  const { busy, run } = useAction();
  const [status, setStatus] = useState<MfaStatus | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [step, setStep] = useState<Step>({ kind: "status" });

  const load = useCallback(() => {
    call((engine) => mfaStatus(engine)).then(
      (s) => {
        setStatus(s);
        setLoadError(null);
      },
      (e: unknown) => {
        setLoadError(errorText(e));
      },
    );
  }, [call]);
  useEffect(load, [load]);

  // A wrong password shows under the dialog's field, which stays open for another try.
  const guarded = async (password: string, then: Guarded): Promise<void> => {
    switch (then.kind) {
      case "totp": {
        const { secret, uri } = await call((engine) => beginTotpSetup(engine, password));
        setStep({ kind: "confirm-totp", secret, uri });
        return;
      }
      case "sms": {
        const answer = await call((engine) => beginSmsSetup(engine, password, then.phone));
        const hint = typeof answer.phoneHint === "string" ? answer.phoneHint : then.phone;
        setStep({ kind: "confirm-sms", phoneHint: hint });
        return;
      }
      case "off": {
        const s = await call((engine) => disableMfaMethod(engine, password, then.method));
        setStatus(s);
        setStep({ kind: "status" });
        notify(
          then.method === "totp" ? "Authenticator app turned off" : "Text messages turned off",
          "success",
        );
        return;
      }
      case "codes": {
        const answer = await call((engine) => regenerateBackupCodes(engine, password));
        setStatus(answer.status);
        setStep({ kind: "codes", codes: answer.backupCodes });
      }
    }
  };

  const confirmed = (result: { status: MfaStatus; backupCodes: string[] | null }) => {
    setStatus(result.status);
    notify("Two-step verification is on", "success");
    setStep(
      result.backupCodes !== null && result.backupCodes.length > 0
        ? { kind: "codes", codes: result.backupCodes }
        : { kind: "status" },
    );
  };

  if (status === null)
    return loadError !== null ? (
      <div className="settings-row">
        <p className="form-error">{loadError}</p>
        <Button size="sm" onPress={load}>
          Try again
        </Button>
      </div>
    ) : (
      <Skeleton rows={2} />
    );

  const back = () => {
    setStep({ kind: "status" });
  };

  return (
    <>
      {step.kind === "confirm-totp" ? (
        <ConfirmCode
          label="6-digit code from the app"
          busy={busy}
          onCancel={back}
          onConfirm={(code, trust) => {
            run((engine) => confirmTotpSetup(engine, code, trust), confirmed);
          }}
        >
          <p>Scan this with your authenticator app:</p>
          <QrCode text={step.uri} label="Set-up code for your authenticator app" />
          <p className="settings-hint">Can't scan it? Enter this key</p>
          <p className="settings-secret" aria-label="Set-up key">
            {step.secret}
          </p>
          <SettingsActions>
            <CopyButton value={step.secret} label="Set-up key" text="Copy key" />
          </SettingsActions>
        </ConfirmCode>
      ) : step.kind === "confirm-sms" ? (
        <ConfirmCode
          label="Code from the text message"
          busy={busy}
          onCancel={back}
          onConfirm={(code, trust) => {
            run((engine) => confirmSmsSetup(engine, code, trust), confirmed);
          }}
        >
          <p>{"We texted a code to " + step.phoneHint + "."}</p>
        </ConfirmCode>
      ) : step.kind === "phone" ? (
        <PhoneForm
          onCancel={back}
          onNext={(phone) => {
            setStep({ kind: "password", then: { kind: "sms", phone } });
          }}
        />
      ) : step.kind === "codes" ? (
        <div className="settings-subcard">
          <h3>Backup codes</h3>
          <p className="settings-hint">{CODES_TEXT}</p>
          <ul className="settings-codes" aria-label="Backup codes">
            {step.codes.map((c) => (
              <li key={c}>{c}</li>
            ))}
          </ul>
          <SettingsActions>
            <CopyButton value={step.codes.join("\n")} label="Backup codes" text="Copy codes" />
            <Button variant="primary" onPress={back}>
              Done
            </Button>
          </SettingsActions>
        </div>
      ) : (
        <MethodList
          status={status}
          onSetUp={(method) => {
            setStep(
              method === "totp" ? { kind: "password", then: { kind: "totp" } } : { kind: "phone" },
            );
          }}
          onTurnOff={(method) => {
            setStep({ kind: "password", then: { kind: "off", method } });
          }}
          onNewCodes={() => {
            setStep({ kind: "password", then: { kind: "codes" } });
          }}
        />
      )}
      {step.kind === "password" && (
        <ConfirmPasswordDialog
          isOpen
          confirmLabel={step.then.kind === "off" ? "Turn off" : "Continue"}
          danger={step.then.kind === "off"}
          onClose={back}
          onConfirm={(password) => guarded(password, step.then)}
        />
      )}
    </>
  );
}

function MethodList({
  status,
  onSetUp,
  onTurnOff,
  onNewCodes,
}: {
  status: MfaStatus;
  onSetUp: (method: "totp" | "sms") => void;
  onTurnOff: (method: "totp" | "sms") => void;
  onNewCodes: () => void;
}) {
  const row = (
    method: "totp" | "sms",
    name: string,
    on: boolean,
    detail: string,
    available: boolean,
  ) => (
    <li aria-label={name}>
      <span className="settings-list-text">
        <span>{name}</span>
        <span>{detail}</span>
      </span>
      {on ? (
        <Button
          size="sm"
          onPress={() => {
            onTurnOff(method);
          }}
        >
          Turn off
        </Button>
      ) : available ? (
        <Button
          size="sm"
          icon={method === "totp" ? Smartphone : MessageSquare}
          onPress={() => {
            onSetUp(method);
          }}
        >
          Set up
        </Button>
      ) : null}
    </li>
  );
  return (
    <>
      <ul className="settings-list">
        {row(
          "totp",
          "Authenticator app",
          status.totp,
          status.totp ? "On" : "Codes from an app on your phone",
          true,
        )}
        {row(
          "sms",
          "Text message",
          status.sms,
          status.sms
            ? "On · " + (status.phoneHint ?? "")
            : status.smsAvailable
              ? "Codes sent to your mobile number"
              : "Not offered by this server",
          status.smsAvailable,
        )}
        {status.enabled && (
          <li aria-label="Backup codes">
            <span className="settings-list-text">
              <span>Backup codes</span>
              <span>{`${status.backupCodesLeft} left`}</span>
            </span>
            <Button size="sm" icon={KeyRound} onPress={onNewCodes}>
              New backup codes
            </Button>
          </li>
        )}
      </ul>
      {status.enabled && (
        <p className="settings-hint">
          {status.thisDeviceTrusted
            ? "This device is trusted: it doesn't ask for a code."
            : "This device asks for a code when it signs in."}
        </p>
      )}
    </>
  );
}

function PhoneForm({
  onCancel,
  onNext,
}: {
  onCancel: () => void;
  onNext: (phone: string) => void;
}) {
  const [phone, setPhone] = useState("");
  const ready = phone.trim() !== "";
  return (
    <form
      className="settings-form"
      aria-label="Set up text messages"
      onSubmit={(e) => {
        e.preventDefault();
        if (ready) onNext(phone.trim());
      }}
    >
      <TextField
        label="Mobile number"
        value={phone}
        onChange={setPhone}
        autoComplete="tel"
        autoFocus
      />
      <SettingsActions>
        <Button type="submit" variant="primary" isDisabled={!ready}>
          Continue
        </Button>
        <Button variant="quiet" onPress={onCancel}>
          Cancel
        </Button>
      </SettingsActions>
    </form>
  );
}

function ConfirmCode({
  label,
  busy,
  onCancel,
  onConfirm,
  children,
}: {
  label: string;
  busy: boolean;
  onCancel: () => void;
  onConfirm: (code: string, trust: boolean) => void;
  children: ReactNode;
}) {
  const [code, setCode] = useState("");
  const [trust, setTrust] = useState(true);
  const ready = code.trim() !== "";
  return (
    <form
      className="settings-form"
      aria-label="Confirm two-step verification"
      onSubmit={(e) => {
        e.preventDefault();
        if (ready && !busy) onConfirm(code, trust);
      }}
    >
      {children}
      <TextField
        label={label}
        value={code}
        onChange={setCode}
        mono
        autoComplete="one-time-code"
        isDisabled={busy}
      />
      <div className="settings-switch">
        <Checkbox isSelected={trust} onChange={setTrust} isDisabled={busy}>
          Trust this device
        </Checkbox>
        <p className="settings-hint">Don't ask for a code on this device for 30 days of use.</p>
      </div>
      <SettingsActions>
        <Button
          type="submit"
          variant="primary"
          isDisabled={!ready}
          busy={busy}
          busyText="Confirming…"
        >
          Confirm
        </Button>
        <Button variant="quiet" isDisabled={busy} onPress={onCancel}>
          Cancel
        </Button>
      </SettingsActions>
    </form>
  );
}
