import { ShieldAlert } from "lucide-react";
import { useState } from "react";
import { Button } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import type { InvitationView } from "../vault/engine-api";
import { FingerprintCheck } from "./FingerprintCheck";
import { fingerprintSettled, fingerprintState } from "./fingerprint-state";
import { roleLabel } from "./share-texts";
import { useSharingCall } from "./use-sharing";

export const INVITATION_UNVERIFIED =
  "This invitation couldn't be verified, so it can't be accepted";

/** One invitation: who sent it, whether its proof holds, their fingerprint, accept or decline. */
export function InvitationCard({
  invitation,
  onDone,
}: {
  invitation: InvitationView;
  onDone: () => void;
}) {
  const run = useSharingCall();
  const notify = useNotify();
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState<"accept" | "decline" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const facts = {
    fingerprint: invitation.from.fingerprint,
    confirmed: invitation.verified,
    keyChanged: invitation.keyChanged,
  };
  const settled = fingerprintSettled(fingerprintState(facts, typed));
  const name = invitation.vaultName ?? "A vault";

  const act = (kind: "accept" | "decline") => {
    setBusy(kind);
    setError(null);
    run((ops) =>
      kind === "accept"
        ? ops.acceptInvitation(invitation.id, invitation.verified ? null : typed)
        : ops.declineInvitation(invitation.id),
    ).then(
      () => {
        setBusy(null);
        notify(kind === "accept" ? `You joined ${name}` : "Invitation declined", "success");
        onDone();
      },
      (e: unknown) => {
        setBusy(null);
        setError(errorText(e));
      },
    );
  };

  return (
    <li className="invite-card" aria-label={`Invitation to ${name}`}>
      <div className="invite-head">
        <span className="invite-vault">{name}</span>
        <span className="sharing-badge">{roleLabel(invitation.role)}</span>
      </div>
      <p className="sharing-row-sub">From {invitation.from.email}</p>
      {invitation.proofValid ? (
        <FingerprintCheck
          email={invitation.from.email}
          {...facts}
          typed={typed}
          onTyped={setTyped}
          isDisabled={busy !== null}
        />
      ) : (
        <p className="fp-state fp-state-mismatch" role="alert">
          <ShieldAlert size={16} aria-hidden="true" />
          <span>{INVITATION_UNVERIFIED}</span>
        </p>
      )}
      {error !== null && (
        <p className="sharing-error" role="alert">
          {error}
        </p>
      )}
      <div className="sharing-actions">
        {invitation.proofValid && (
          <Button
            variant="primary"
            size="sm"
            isDisabled={!settled || busy !== null}
            busy={busy === "accept"}
            busyText="Accepting…"
            onPress={() => {
              act("accept");
            }}
          >
            Accept
          </Button>
        )}
        <Button
          size="sm"
          isDisabled={busy !== null}
          busy={busy === "decline"}
          busyText="Declining…"
          onPress={() => {
            act("decline");
          }}
        >
          Decline
        </Button>
      </div>
    </li>
  );
}
