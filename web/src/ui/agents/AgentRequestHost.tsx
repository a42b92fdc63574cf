import { useCallback, useSyncExternalStore } from "react";
import { invoke } from "../../native/native";
import { CaptureOfferDialog } from "../capture/CaptureOfferDialog";
import { Button } from "../components";
import { captureOffers, type CaptureOffers } from "../vault/engine-api";
import { useVaultState } from "../vault/vault-context";
import { agentRequests, type AgentRequests } from "./agent-requests";
import { SessionRequestDialog } from "./SessionRequestDialog";
import { SignInRequestDialog } from "./SignInRequestDialog";
import { targetText } from "./target-text";
import { timeLeftText, useNow } from "./time-left";
import "./agents.css";

export interface AgentRequestHostProps {
  requests?: AgentRequests;
  checkApp?: (id: string) => Promise<{ teamId: string | null }>;
  captures?: CaptureOffers;
}

const nativeCheckApp = (id: string) => invoke("agent_check_app", { id });

/**
 * Agents' requests over whatever screen is showing. A capture offer comes first, then a session
 * request, then a sign-in request; while the vault is locked only a strip shows, with Deny.
 */
export function AgentRequestHost({
  requests = agentRequests,
  checkApp = nativeCheckApp,
  captures = captureOffers,
}: AgentRequestHostProps) {
  const pending = useSyncExternalStore(requests.subscribe, requests.current);
  const capture = useSyncExternalStore(captures.subscribe, captures.current);
  const unlocked = useVaultState()?.status === "unlocked";
  const signInId = pending.signIn?.id;
  const onTeamId = useCallback(
    (teamId: string) => {
      if (signInId !== undefined) requests.adoptTeamId(signInId, teamId);
    },
    [requests, signInId],
  );

  if (capture !== null && unlocked)
    return <CaptureOfferDialog key={capture.id} offer={capture} offers={captures} />;
  if (pending.session !== null) {
    const { id, client, expiresAt } = pending.session;
    const deny = () => {
      requests.answerSession(id, { decision: "deny" });
    };
    return unlocked ? (
      <SessionRequestDialog
        key={id}
        request={pending.session}
        onAnswer={(d) => {
          requests.answerSession(id, d);
        }}
      />
    ) : (
      <LockedStrip
        text={`Unlock Obelin to answer ${client}'s request.`}
        expiresAt={expiresAt}
        onDeny={deny}
      />
    );
  }
  if (pending.signIn !== null) {
    const { id, client, target, expiresAt } = pending.signIn;
    return unlocked ? (
      <SignInRequestDialog
        key={id}
        request={pending.signIn}
        onAnswer={(d) => {
          requests.answerSignIn(id, d);
        }}
        checkApp={checkApp}
        onTeamId={onTeamId}
      />
    ) : (
      <LockedStrip
        text={`${client} is asking to sign in to ${targetText(target)}.`}
        detail="Unlock Obelin to review the request."
        expiresAt={expiresAt}
        onDeny={() => {
          requests.answerSignIn(id, { decision: "deny" });
        }}
      />
    );
  }
  return null;
}

interface LockedStripProps {
  text: string;
  detail?: string;
  expiresAt: number;
  onDeny: () => void;
}

function LockedStrip({ text, detail, expiresAt, onDeny }: LockedStripProps) {
  const now = useNow(1000);
  return (
    <div className="agent-strip" role="region" aria-label="Agent request">
      <div className="agent-strip-text">
        <p className="agent-strip-title">{text}</p>
        <p>
          {detail !== undefined ? `${detail} ` : ""}
          <span className="agent-muted">{timeLeftText(expiresAt, now)}</span>
        </p>
      </div>
      <Button variant="secondary" size="sm" onPress={onDeny}>
        Deny
      </Button>
    </div>
  );
}
