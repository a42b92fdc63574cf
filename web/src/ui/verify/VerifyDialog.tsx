import { useState } from "react";
import { Button, Checkbox, Dialog, RadioGroup, TextField } from "../components";
import { errorText } from "../feedback/error-text";
import { completeMfa, sendMfaSms, type MfaMethod } from "../vault/engine-api";
import { useEngine } from "../vault/vault-context";
import type { VerifyRequest } from "./verify-controller";
import {
  BACKUP_HINT,
  canVerify,
  CODE_LABELS,
  METHOD_LABELS,
  SIGN_IN_EXPIRED,
  sendCodeLabel,
} from "./verify-texts";

/** "Verify it's you": a second factor for the call that asked for one. */
export function VerifyDialog({ request }: { request: VerifyRequest | null }) {
  // A fresh form for every demand.
  return request === null ? null : <VerifyForm key={request.demand.mfaToken} request={request} />;
}

function VerifyForm({ request }: { request: VerifyRequest }) {
  const engine = useEngine();
  const { demand } = request;
  const [method, setMethod] = useState<MfaMethod | null>(demand.methods[0] ?? null);
  const [code, setCode] = useState("");
  const [trust, setTrust] = useState(true);
  const [sentTo, setSentTo] = useState<string | null | undefined>(undefined);
  const [busy, setBusy] = useState<"send" | "verify" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const sent = sentTo !== undefined;

  const fail = (e: unknown) => {
    const text = errorText(e);
    setBusy(null);
    if (text === SIGN_IN_EXPIRED) request.cancel(text);
    else setError(text);
  };

  const send = () => {
    setBusy("send");
    setError(null);
    sendMfaSms(engine, demand.mfaToken).then((hint) => {
      setSentTo(hint ?? demand.phoneHint);
      setBusy(null);
    }, fail);
  };

  const verify = () => {
    if (method === null || !canVerify(method, code, sent) || busy !== null) return;
    setBusy("verify");
    setError(null);
    completeMfa(engine, demand.mfaToken, method, code, trust).then(() => {
      request.done();
    }, fail);
  };

  const cancelButton = (
    <Button
      variant="secondary"
      onPress={() => {
        request.cancel();
      }}
      isDisabled={busy === "verify"}
    >
      Cancel
    </Button>
  );

  return (
    <Dialog
      isOpen
      title="Verify it's you"
      busy={busy === "verify"}
      onClose={() => {
        request.cancel();
      }}
      footer={
        method === null ? (
          cancelButton
        ) : (
          <>
            {cancelButton}
            <Button
              variant="primary"
              onPress={verify}
              isDisabled={!canVerify(method, code, sent)}
              busy={busy === "verify"}
              busyText="Verifying…"
            >
              Verify
            </Button>
          </>
        )
      }
    >
      {method === null ? (
        <p>
          Your account has two-step verification on, but it offers no way to get a code on this
          device. Cancel, and sign in from a device where you can get one.
        </p>
      ) : (
        <form
          className="form"
          onSubmit={(e) => {
            e.preventDefault();
            verify();
          }}
        >
          <p>Your account has two-step verification on. Enter a code to finish signing in.</p>
          {demand.methods.length > 1 && (
            <RadioGroup<MfaMethod>
              label="Verify with"
              value={method}
              onChange={(m) => {
                setMethod(m);
                setCode("");
                setError(null);
              }}
              options={demand.methods.map((m) => ({ value: m, label: METHOD_LABELS[m] }))}
            />
          )}
          {method === "sms" && (
            <div className="button-row">
              {sent ? (
                <>
                  <p className="muted">
                    We sent a code to {sentTo ?? demand.phoneHint ?? "your phone"}.
                  </p>
                  <Button size="sm" onPress={send} busy={busy === "send"} busyText="Sending…">
                    Send another
                  </Button>
                </>
              ) : (
                <Button onPress={send} busy={busy === "send"} busyText="Sending…">
                  {sendCodeLabel(demand.phoneHint)}
                </Button>
              )}
            </div>
          )}
          <TextField
            label={CODE_LABELS[method]}
            value={code}
            onChange={setCode}
            mono
            autoComplete="one-time-code"
            autoFocus
            placeholder={method === "backup" ? "XXXXX-XXXXX" : undefined}
            hint={method === "backup" ? BACKUP_HINT : undefined}
            error={error}
          />
          <Checkbox isSelected={trust} onChange={setTrust}>
            <span className="check-title">Trust this device</span>
            <span className="check-hint">
              Don't ask for a code here again for 30 days of use. Only on devices you alone use.
            </span>
          </Checkbox>
        </form>
      )}
    </Dialog>
  );
}
