import { useCallback, useEffect, useState } from "react";
import { Button, ConfirmPasswordDialog } from "../components";
import { errorText } from "../feedback/error-text";
import type { NewRecoveryCode, RecoveryStatus } from "../vault/engine-api";
import { useCall, useVaultState } from "../vault/vault-context";
import { recoveryStatus, setupRecovery } from "./recovery-calls";
import { RecoveryCodeCard } from "./RecoveryCodeCard";

const REPLACE_WARNING =
  "Your current recovery code will stop working as soon as the new one is made.";

function madeOn(createdAt: string | null): string {
  if (createdAt === null) return "Your recovery code is set up.";
  const date = new Date(createdAt);
  if (Number.isNaN(date.getTime())) return "Your recovery code is set up.";
  return `Your recovery code was made on ${date.toLocaleDateString(undefined, { dateStyle: "long" })}.`;
}

/** The recovery code's state, and making or replacing it; a new code is shown here once. */
export function AccountRecoveryCard() {
  const call = useCall();
  const state = useVaultState();
  const [status, setStatus] = useState<RecoveryStatus | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const [made, setMade] = useState<NewRecoveryCode | null>(null);

  const refresh = useCallback(() => {
    call((engine) => recoveryStatus(engine)).then(
      (next) => {
        setStatus(next);
        setError(null);
      },
      (e: unknown) => {
        setError(errorText(e));
      },
    );
  }, [call]);
  const setAt = state?.recoverySetAt ?? null;
  useEffect(() => {
    refresh();
  }, [refresh, setAt]);

  if (made !== null)
    return (
      <RecoveryCodeCard
        recoveryCode={made.recoveryCode}
        email={state?.email ?? ""}
        serverUrl={state?.serverUrl ?? null}
        secretKey={made.secretKey}
        doneLabel="Done"
        onDone={() => {
          setMade(null);
        }}
      />
    );

  const enabled = status?.enabled ?? state?.hasRecovery ?? false;
  return (
    <div className="form">
      <p className="muted">
        If you forget your master password, a recovery code lets you reset it and keep your vault.
        Obelin never sees the code.
      </p>
      <p className="recovery-state" data-enabled={enabled || undefined}>
        {status === null && error === null
          ? "Checking your recovery code…"
          : enabled
            ? madeOn(status?.createdAt ?? setAt)
            : "No recovery code yet. Without one, a forgotten master password means starting over."}
      </p>
      {error !== null && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      {enabled && <p className="muted">{REPLACE_WARNING}</p>}
      <div className="button-row">
        <Button
          variant={enabled ? "secondary" : "primary"}
          onPress={() => {
            setAsking(true);
          }}
        >
          {enabled ? "Replace recovery code…" : "Create recovery code…"}
        </Button>
      </div>
      <ConfirmPasswordDialog
        isOpen={asking}
        message={enabled ? REPLACE_WARNING : undefined}
        confirmLabel={enabled ? "Replace recovery code" : "Create recovery code"}
        busyText="Creating…"
        onClose={() => {
          setAsking(false);
        }}
        onConfirm={async (password) => {
          const result = await call((engine) => setupRecovery(engine, password));
          setAsking(false);
          setMade(result);
          refresh();
        }}
      />
    </div>
  );
}
