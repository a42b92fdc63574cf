import { CopyButton } from "../components";
import { useVaultState } from "../vault/vault-context";
import { InvitationCard } from "./InvitationCard";
import { NEEDS_SYNC } from "./share-texts";
import { ShareLinksList } from "./ShareLinksList";
import { useSharingLoad } from "./use-sharing";
import "./sharing.css";

export function SharingPanel() {
  const state = useVaultState();
  const syncing = state !== null && state.serverUrl !== null;
  return (
    <section className="settings-section sharing-section" aria-labelledby="settings-sharing">
      <h2 id="settings-sharing">Sharing</h2>
      {syncing ? (
        <SharingCards />
      ) : (
        <p className="sharing-muted">
          {NEEDS_SYNC}. Vaults and links are shared through your sync server.
        </p>
      )}
    </section>
  );
}

function SharingCards() {
  const fingerprint = useSharingLoad((ops) => ops.myFingerprint(), "me");
  const invitations = useSharingLoad((ops) => ops.listInvitations(), "invitations");
  const links = useSharingLoad((ops) => ops.listShareLinks(), "links");
  return (
    <>
      <div className="sharing-card">
        <h3 className="sharing-subhead">Your sharing fingerprint</h3>
        <p className="sharing-lead">
          When someone shares a vault with you, read this to them so they can check it’s really your
          account.
        </p>
        {fingerprint.data !== null ? (
          <div className="fp-own">
            <code className="fp-value fp-value-large" aria-label="Your sharing fingerprint">
              {fingerprint.data}
            </code>
            <CopyButton value={fingerprint.data} label="Fingerprint" />
          </div>
        ) : (
          <p className={fingerprint.error !== null ? "sharing-error" : "sharing-muted"}>
            {fingerprint.error ?? "Loading…"}
          </p>
        )}
      </div>

      <div className="sharing-card">
        <h3 className="sharing-subhead">Invitations</h3>
        {invitations.data === null ? (
          <p className={invitations.error !== null ? "sharing-error" : "sharing-muted"}>
            {invitations.error ?? "Loading invitations…"}
          </p>
        ) : invitations.data.length === 0 ? (
          <p className="sharing-muted">No pending invitations.</p>
        ) : (
          <ul className="invite-list">
            {invitations.data.map((invitation) => (
              <InvitationCard
                key={invitation.id}
                invitation={invitation}
                onDone={invitations.reload}
              />
            ))}
          </ul>
        )}
      </div>

      <div className="sharing-card">
        <h3 className="sharing-subhead">Share links</h3>
        <ShareLinksList
          links={links}
          showTitles
          emptyText="You haven’t shared any items by link."
        />
      </div>
    </>
  );
}
