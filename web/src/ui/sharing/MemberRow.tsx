import { useState } from "react";
import { Button, Select } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import type { MemberView, VaultRole } from "../vault/engine-api";
import { FingerprintCheck } from "./FingerprintCheck";
import { fingerprintState } from "./fingerprint-state";
import { ROLE_OPTIONS, roleLabel } from "./share-texts";
import { useSharingCall } from "./use-sharing";

export interface MemberRowProps {
  vaultId: string;
  member: MemberView;
  /** the user manages this vault */
  manager: boolean;
  isDisabled: boolean;
  onChanged: () => void;
  onRemove: (member: MemberView) => void;
}

/** What is known of a member's key, in a few words. */
export function memberKeyText(member: MemberView): string {
  if (member.you) return "You";
  if (member.keyChanged) return "Key changed since you confirmed it";
  if (member.confirmed) return "Fingerprint confirmed";
  if (member.pinned === false) return "Not verified by a manager yet";
  return "Fingerprint not compared";
}

export function MemberRow({
  vaultId,
  member,
  manager,
  isDisabled,
  onChanged,
  onRemove,
}: MemberRowProps) {
  const run = useSharingCall();
  const notify = useNotify();
  const [comparing, setComparing] = useState(false);
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState<"confirm" | "role" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const editable = manager && !member.you && !member.owner;
  const needsCompare = !member.you && (!member.confirmed || member.pinned === false);
  const state = fingerprintState({ ...member, confirmed: false }, typed);
  const warn = member.keyChanged || member.pinned === false;

  const runStep = (step: "confirm" | "role", op: Parameters<typeof run>[0], done: string) => {
    setBusy(step);
    setError(null);
    run(op).then(
      () => {
        setBusy(null);
        setComparing(false);
        setTyped("");
        notify(done, "success");
        onChanged();
      },
      (e: unknown) => {
        setBusy(null);
        setError(errorText(e));
      },
    );
  };

  return (
    <li className="member-row" aria-label={member.email}>
      <div className="member-main">
        <div className="sharing-row-text">
          <span className="sharing-row-title">
            {member.email}
            {member.owner && <span className="sharing-badge">Owner</span>}
          </span>
          <span className={`sharing-row-sub${warn ? " member-warn" : ""}`}>
            {memberKeyText(member)}
          </span>
        </div>
        {editable ? (
          <Select
            label={`Access for ${member.email}`}
            hideLabel
            options={ROLE_OPTIONS}
            value={member.role}
            className="member-role"
            onChange={(id) => {
              if (id === member.role) return;
              runStep(
                "role",
                (ops) => ops.setMemberRole(vaultId, member.accountId, id as VaultRole),
                `Access changed for ${member.email}`,
              );
            }}
          />
        ) : (
          <span className="member-role-text">{roleLabel(member.role)}</span>
        )}
      </div>
      {comparing && (
        <FingerprintCheck
          email={member.email}
          fingerprint={member.fingerprint}
          confirmed={false}
          keyChanged={member.keyChanged}
          typed={typed}
          onTyped={setTyped}
          isDisabled={busy !== null}
        />
      )}
      {error !== null && (
        <p className="sharing-error" role="alert">
          {error}
        </p>
      )}
      <div className="sharing-actions">
        {needsCompare &&
          (comparing ? (
            <>
              <Button
                size="sm"
                variant="primary"
                busy={busy === "confirm"}
                busyText="Confirming…"
                isDisabled={state !== "matches" || isDisabled}
                onPress={() => {
                  runStep(
                    "confirm",
                    (ops) => ops.confirmMember(vaultId, member.accountId, typed),
                    `Confirmed ${member.email}`,
                  );
                }}
              >
                Confirm fingerprint
              </Button>
              <Button
                size="sm"
                variant="quiet"
                isDisabled={busy !== null}
                onPress={() => {
                  setComparing(false);
                  setTyped("");
                }}
              >
                Cancel
              </Button>
            </>
          ) : (
            <Button
              size="sm"
              isDisabled={isDisabled}
              aria-label={`Compare fingerprint of ${member.email}`}
              onPress={() => {
                setComparing(true);
              }}
            >
              Compare fingerprint
            </Button>
          ))}
        {editable && (
          <Button
            size="sm"
            variant="danger"
            isDisabled={isDisabled || busy !== null}
            aria-label={`Remove ${member.email}`}
            onPress={() => {
              onRemove(member);
            }}
          >
            Remove
          </Button>
        )}
      </div>
    </li>
  );
}
