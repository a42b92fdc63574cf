import { KeyRound } from "lucide-react";
import { useEffect, useState } from "react";
import { Button, TextField } from "../components";
import { signInCandidates, type SignInCandidate } from "../vault/engine-api";
import { useEngine, useVaultState } from "../vault/vault-context";
import { AgentSays } from "./AgentSays";
import { RequestModal } from "./RequestModal";
import { validTeamId, type SignInDecision, type SignInRequest } from "./request-payloads";
import { candidateTarget, targetText, targetVerified } from "./target-text";
import { timeLeftText, useNow } from "./time-left";
import { TrustedButton } from "./TrustedButton";
import { useSteadyFocus } from "./use-steady-focus";

const CHECK_APP_MS = 2000;

export interface SignInRequestDialogProps {
  request: SignInRequest;
  onAnswer: (decision: SignInDecision) => void;
  /** Asks the native half again who made the app; answers its developer when found. */
  checkApp: (id: string) => Promise<{ teamId: string | null }>;
  onTeamId: (teamId: string) => void;
}

/** An agent asks to sign in: the user picks one of the logins saved for the target, or denies. */
export function SignInRequestDialog({
  request,
  onAnswer,
  checkApp,
  onTeamId,
}: SignInRequestDialogProps) {
  const engine = useEngine();
  const vault = useVaultState();
  const [search, setSearch] = useState("");
  const [candidates, setCandidates] = useState<SignInCandidate[]>([]);
  const [chosen, setChosen] = useState<SignInCandidate | null>(null);
  const { steady, isSteady } = useSteadyFocus();
  const now = useNow(1000);
  const verified = targetVerified(request.target);
  const where = targetText(request.target);

  useEffect(() => {
    let live = true;
    signInCandidates(engine, candidateTarget(request.target), request.keywords, search).then(
      (found) => {
        if (live) setCandidates(found);
      },
      () => {
        if (live) setCandidates([]);
      },
    );
    return () => {
      live = false;
    };
  }, [engine, request.target, request.keywords, search, vault]);

  useEffect(() => {
    if (verified) return;
    const timer = setInterval(() => {
      checkApp(request.id).then(
        ({ teamId }) => {
          if (validTeamId(teamId)) onTeamId(teamId);
        },
        () => undefined,
      );
    }, CHECK_APP_MS);
    return () => {
      clearInterval(timer);
    };
  }, [verified, request.id, checkApp, onTeamId]);

  const choice = chosen?.matched === true ? chosen : null;
  const canAllow = choice !== null && steady && verified;
  const allow = (decision: "once" | "timed") => {
    if (choice === null || !targetVerified(request.target)) return;
    onAnswer({ decision, itemId: choice.id, title: choice.title });
  };
  const deny = () => {
    onAnswer({ decision: "deny" });
  };

  return (
    <RequestModal
      title="Sign-in request"
      onEscape={deny}
      footer={
        <>
          <Button variant="secondary" onPress={deny}>
            Deny
          </Button>
          <TrustedButton
            isDisabled={!canAllow}
            mayPress={isSteady}
            onPress={() => {
              allow("timed");
            }}
          >
            Allow for 15 minutes
          </TrustedButton>
          <TrustedButton
            isDisabled={!canAllow}
            mayPress={isSteady}
            onPress={() => {
              allow("once");
            }}
          >
            Allow once
          </TrustedButton>
        </>
      }
    >
      <p>
        <strong>{request.client}</strong> is asking to sign in to <strong>{where}</strong>. Pick the
        login to use; the agent never sees it.
      </p>
      {request.target.kind === "app" && (
        <p className="agent-muted">
          {request.target.teamId !== undefined
            ? `Developer: ${request.target.teamId}`
            : "Obelin is checking who made this app…"}
        </p>
      )}
      <AgentSays goal={request.goal} reason={request.reason} />
      <TextField label="Search logins" type="search" value={search} onChange={setSearch} />
      <CandidateList
        candidates={candidates}
        chosen={choice?.id ?? null}
        where={where}
        onChoose={setChosen}
      />
      <p className="agent-muted" aria-live="polite">
        {timeLeftText(request.expiresAt, now)}
        {choice === null ? ` · Pick a login saved for ${where}.` : ""}
      </p>
    </RequestModal>
  );
}

interface CandidateListProps {
  candidates: SignInCandidate[];
  chosen: string | null;
  where: string;
  onChoose: (candidate: SignInCandidate) => void;
}

function CandidateList({ candidates, chosen, where, onChoose }: CandidateListProps) {
  if (candidates.length === 0)
    return <p className="agent-muted">No login in Obelin matches. Try searching.</p>;
  return (
    <div className="agent-candidates" role="radiogroup" aria-label="Logins">
      {candidates.map((c) => (
        <label key={c.id} className="agent-candidate" data-disabled={!c.matched || undefined}>
          <input
            type="radio"
            name="agent-login"
            checked={chosen === c.id}
            disabled={!c.matched}
            onChange={() => {
              onChoose(c);
            }}
          />
          <KeyRound size={16} aria-hidden="true" />
          <span className="agent-candidate-text">
            <span className="agent-candidate-title">{c.title}</span>
            <span className="agent-muted">
              {[
                c.where,
                c.hasTotp ? "one-time code" : "",
                c.matched ? "" : `not saved for ${where}`,
              ]
                .filter((part) => part !== "")
                .join(" · ")}
            </span>
          </span>
        </label>
      ))}
    </div>
  );
}
