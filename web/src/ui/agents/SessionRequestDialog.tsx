import { useState } from "react";
import { Button, Checkbox, RadioGroup } from "../components";
import { AgentSays } from "./AgentSays";
import { RequestModal } from "./RequestModal";
import {
  SESSION_DURATIONS,
  type SessionDecision,
  type SessionDuration,
  type SessionOperations,
  type SessionRequest,
} from "./request-payloads";
import { timeLeftText, useNow } from "./time-left";
import { TrustedButton } from "./TrustedButton";
import { useSteadyFocus } from "./use-steady-focus";

const OPERATION_LABELS: Record<keyof SessionOperations, string> = {
  createAccounts: "Create new accounts with this identity",
  readNotes: "Read the notes Obelin keeps for agents on these websites' logins",
  writeNotes: "Write those notes",
};

const DURATION_LABELS: Record<SessionDuration, string> = {
  15: "15 minutes",
  60: "1 hour",
  480: "8 hours",
};

export function sitesText(sites: SessionRequest["sites"]): string {
  if (sites === "all-https") return "every https website";
  return sites
    .map((site) => {
      try {
        return new URL(site).host;
      } catch {
        return site;
      }
    })
    .join(", ");
}

export interface SessionRequestDialogProps {
  request: SessionRequest;
  onAnswer: (decision: SessionDecision) => void;
}

/** An agent asks for a session: the user may narrow what it can do and for how long. */
export function SessionRequestDialog({ request, onAnswer }: SessionRequestDialogProps) {
  const [operations, setOperations] = useState<SessionOperations>(request.operations);
  const [duration, setDuration] = useState<SessionDuration>(request.durationMinutes);
  const { steady, isSteady } = useSteadyFocus();
  const now = useNow(1000);
  const requested = (Object.keys(OPERATION_LABELS) as (keyof SessionOperations)[]).filter(
    (key) => request.operations[key],
  );
  const durations = SESSION_DURATIONS.filter((d) => d === 15 || d <= request.durationMinutes);
  const anyOperation = requested.some((key) => operations[key]);
  const deny = () => {
    onAnswer({ decision: "deny" });
  };
  const allow = () => {
    if (!anyOperation) return;
    onAnswer({ decision: "allow", operations, durationMinutes: duration });
  };

  return (
    <RequestModal
      title="Agent session request"
      onEscape={deny}
      footer={
        <>
          <Button variant="secondary" onPress={deny}>
            Deny
          </Button>
          <TrustedButton isDisabled={!anyOperation || !steady} mayPress={isSteady} onPress={allow}>
            Allow session
          </TrustedButton>
        </>
      }
    >
      <p>
        <strong>{request.client}</strong> is asking for a session with the{" "}
        <strong>{request.identityTitle}</strong> identity on{" "}
        <strong>{sitesText(request.sites)}</strong>.
      </p>
      <AgentSays goal={request.goal} reason={request.reason} />
      <fieldset className="agent-fieldset">
        <legend className="field-label">What the agent may do</legend>
        {requested.map((key) => (
          <Checkbox
            key={key}
            isSelected={operations[key]}
            onChange={(value) => {
              setOperations((ops) => ({ ...ops, [key]: value }));
            }}
          >
            {OPERATION_LABELS[key]}
          </Checkbox>
        ))}
      </fieldset>
      <RadioGroup
        label="For how long"
        orientation="horizontal"
        value={String(duration)}
        onChange={(value) => {
          setDuration(Number(value) as SessionDuration);
        }}
        options={durations.map((d) => ({ value: String(d), label: DURATION_LABELS[d] }))}
      />
      <p className="agent-muted" aria-live="polite">
        {timeLeftText(request.expiresAt, now)}
        {anyOperation ? "" : " · Tick at least one thing the agent may do."}
      </p>
    </RequestModal>
  );
}
