import { useState } from "react";
import { Button, Select, TextField } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import type { FoundRecipient, VaultRole } from "../vault/engine-api";
import { FingerprintCheck } from "./FingerprintCheck";
import { fingerprintSettled, fingerprintState } from "./fingerprint-state";
import { ROLE_OPTIONS } from "./share-texts";
import { useSharingCall } from "./use-sharing";

/** Invite by e-mail: look the person up, compare fingerprints unless already confirmed, send. */
export function InviteForm({ vaultId, onInvited }: { vaultId: string; onInvited: () => void }) {
  const run = useSharingCall();
  const notify = useNotify();
  const [email, setEmail] = useState("");
  const [found, setFound] = useState<FoundRecipient | null>(null);
  const [typed, setTyped] = useState("");
  const [role, setRole] = useState<VaultRole>("editor");
  const [busy, setBusy] = useState<"find" | "invite" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const settled = found !== null && fingerprintSettled(fingerprintState(found, typed));

  const find = () => {
    if (email.trim() === "") return;
    setBusy("find");
    setError(null);
    setFound(null);
    setTyped("");
    run((ops) => ops.findRecipient(email)).then(
      (recipient) => {
        setBusy(null);
        setFound(recipient);
      },
      (e: unknown) => {
        setBusy(null);
        setError(errorText(e));
      },
    );
  };

  const invite = () => {
    if (found === null) return;
    setBusy("invite");
    setError(null);
    const recipient = {
      email: found.email,
      accountId: found.accountId,
      publicKey: found.publicKey,
    };
    run((ops) => ops.inviteMember(vaultId, recipient, role, found.confirmed ? null : typed)).then(
      () => {
        setBusy(null);
        notify(`Invitation sent to ${found.email}`, "success");
        setEmail("");
        setFound(null);
        setTyped("");
        onInvited();
      },
      (e: unknown) => {
        setBusy(null);
        setError(errorText(e));
      },
    );
  };

  return (
    <div className="invite-form">
      <h3 className="sharing-subhead">Invite someone</h3>
      <div className="invite-find">
        <TextField
          label="Email"
          type="email"
          value={email}
          onChange={(value) => {
            setEmail(value);
            if (found !== null) setFound(null);
          }}
          onEnter={find}
          autoComplete="off"
          isDisabled={busy !== null}
        />
        <Button
          onPress={find}
          busy={busy === "find"}
          busyText="Looking up…"
          isDisabled={email.trim() === "" || busy !== null}
        >
          Find
        </Button>
      </div>
      {found !== null && (
        <>
          <FingerprintCheck
            email={found.email}
            fingerprint={found.fingerprint}
            confirmed={found.confirmed}
            keyChanged={found.keyChanged}
            typed={typed}
            onTyped={setTyped}
            isDisabled={busy !== null}
          />
          <Select
            label="Access"
            options={ROLE_OPTIONS}
            value={role}
            onChange={(id) => {
              setRole(id as VaultRole);
            }}
          />
        </>
      )}
      {error !== null && (
        <p className="sharing-error" role="alert">
          {error}
        </p>
      )}
      {found !== null && (
        <div className="sharing-actions">
          <Button
            variant="primary"
            onPress={invite}
            busy={busy === "invite"}
            busyText="Inviting…"
            isDisabled={!settled || busy !== null}
          >
            {`Invite ${found.email}`}
          </Button>
        </div>
      )}
    </div>
  );
}
