import { useState } from "react";
import { Button, ConfirmDialog, Dialog } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import type { MemberView, VaultSummary } from "../vault/engine-api";
import { InviteForm } from "./InviteForm";
import { MemberRow } from "./MemberRow";
import {
  removedButUnrotated,
  rotationShare,
  rotationStepText,
  type RotationStep,
} from "./rotation-progress";
import { roleLabel } from "./share-texts";
import { useSharingCall, useSharingLoad } from "./use-sharing";

interface OpenInvite {
  id: string;
  email: string;
  role: string;
}

function openInvites(raw: unknown[]): OpenInvite[] {
  return raw.flatMap((entry) => {
    if (typeof entry !== "object" || entry === null) return [];
    const i = entry as Record<string, unknown>;
    if (typeof i.id !== "string") return [];
    return [
      {
        id: i.id,
        email: typeof i.email === "string" && i.email !== "" ? i.email : "Someone",
        role: typeof i.role === "string" ? i.role : "viewer",
      },
    ];
  });
}

type Work =
  | { kind: "remove"; member: MemberView; step: RotationStep | null }
  | { kind: "rotate"; step: RotationStep | null }
  | { kind: "cancel"; id: string }
  | null;

/** "People in …": members with their roles and keys, open invitations, inviting and removing. */
export function VaultPeopleDialog({
  vault,
  onClose,
}: {
  vault: VaultSummary;
  onClose: () => void;
}) {
  const run = useSharingCall();
  const notify = useNotify();
  const people = useSharingLoad((ops) => ops.vaultMembers(vault.id), vault.id);
  const [asking, setAsking] = useState<MemberView | null>(null);
  const [work, setWork] = useState<Work>(null);
  const [failure, setFailure] = useState<{ text: string; rotate: boolean } | null>(null);
  const manager = vault.role === "manager";
  const busy = work !== null;

  const progress = (phase: RotationStep["phase"], done: number, total: number) => {
    setWork((w) =>
      w !== null && (w.kind === "remove" || w.kind === "rotate")
        ? { ...w, step: { phase, done, total } }
        : w,
    );
  };

  const remove = (member: MemberView) => {
    setAsking(null);
    setFailure(null);
    setWork({ kind: "remove", member, step: null });
    run((ops) => ops.removeMember(vault.id, member.accountId, progress)).then(
      () => {
        setWork(null);
        notify(`Removed ${member.email}`, "success");
        people.reload();
      },
      (e: unknown) => {
        setWork(null);
        const text = errorText(e);
        setFailure({ text, rotate: removedButUnrotated(text) });
        people.reload();
      },
    );
  };

  const rotate = () => {
    setFailure(null);
    setWork({ kind: "rotate", step: null });
    run((ops) => ops.rotateVaultKey(vault.id, progress)).then(
      () => {
        setWork(null);
        notify(`${vault.name} has a new key`, "success");
        people.reload();
      },
      (e: unknown) => {
        setWork(null);
        setFailure({ text: errorText(e), rotate: true });
      },
    );
  };

  const cancelInvite = (invite: OpenInvite) => {
    setWork({ kind: "cancel", id: invite.id });
    run((ops) => ops.cancelInvitation(invite.id, vault.id)).then(
      () => {
        setWork(null);
        notify(`Invitation to ${invite.email} cancelled`, "success");
        people.reload();
      },
      (e: unknown) => {
        setWork(null);
        notify(errorText(e), "danger");
      },
    );
  };

  const step = work !== null && work.kind !== "cancel" ? work.step : null;
  const invites = openInvites(people.data?.invites ?? []);

  return (
    <Dialog
      isOpen
      onClose={onClose}
      title={`People in ${vault.name}`}
      busy={busy}
      width="md"
      footer={
        <Button variant="primary" onPress={onClose} isDisabled={busy}>
          Done
        </Button>
      }
    >
      {work !== null && work.kind !== "cancel" && (
        <div className="rotation-progress" role="status">
          <span>
            {work.kind === "remove"
              ? `Removing ${work.member.email} and giving ${vault.name} a new key…`
              : `Giving ${vault.name} a new key…`}
          </span>
          <progress value={step === null ? undefined : rotationShare(step)} max={1} />
          {step !== null && <span className="sharing-row-sub">{rotationStepText(step)}</span>}
        </div>
      )}
      {failure !== null && (
        <div className="sharing-failure" role="alert">
          <p>{failure.text}</p>
          {failure.rotate && manager && (
            <Button size="sm" onPress={rotate} isDisabled={busy}>
              Try the new key again
            </Button>
          )}
        </div>
      )}
      {people.data === null ? (
        <p className={people.error !== null ? "sharing-error" : "sharing-muted"}>
          {people.error ?? "Loading people…"}
        </p>
      ) : (
        <>
          <ul className="member-list" aria-label="Members">
            {people.data.members.map((member) => (
              <MemberRow
                key={member.accountId}
                vaultId={vault.id}
                member={member}
                manager={manager}
                isDisabled={busy}
                onChanged={people.reload}
                onRemove={setAsking}
              />
            ))}
          </ul>
          {invites.length > 0 && (
            <>
              <h3 className="sharing-subhead">Invited</h3>
              <ul className="member-list" aria-label="Invited">
                {invites.map((invite) => (
                  <li key={invite.id} className="member-row">
                    <div className="member-main">
                      <div className="sharing-row-text">
                        <span className="sharing-row-title">{invite.email}</span>
                        <span className="sharing-row-sub">Hasn’t accepted yet</span>
                      </div>
                      <span className="member-role-text">{roleLabel(invite.role)}</span>
                    </div>
                    {manager && (
                      <div className="sharing-actions">
                        <Button
                          size="sm"
                          variant="quiet"
                          busy={work?.kind === "cancel" && work.id === invite.id}
                          busyText="Cancelling…"
                          isDisabled={busy}
                          aria-label={`Cancel invitation to ${invite.email}`}
                          onPress={() => {
                            cancelInvite(invite);
                          }}
                        >
                          Cancel invitation
                        </Button>
                      </div>
                    )}
                  </li>
                ))}
              </ul>
            </>
          )}
        </>
      )}
      {manager && <InviteForm vaultId={vault.id} onInvited={people.reload} />}
      <ConfirmDialog
        isOpen={asking !== null}
        title={`Remove ${asking?.email ?? ""}?`}
        message={`They lose access to ${vault.name}, and it gets a new key, so they can’t open anything saved in it from now on.`}
        confirmLabel="Remove"
        onConfirm={() => {
          if (asking !== null) remove(asking);
        }}
        onCancel={() => {
          setAsking(null);
        }}
      />
    </Dialog>
  );
}
