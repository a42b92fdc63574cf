import { KeyRound } from "lucide-react";
import { useEffect, useState } from "react";
import { RequestModal } from "../agents/RequestModal";
import { timeLeftText, useNow } from "../agents/time-left";
import { Button, Checkbox, RadioGroup, TextField } from "../components";
import { useNotify } from "../feedback/notices";
import {
  captureCandidates,
  defaultCaptureTitle,
  saveCapture,
  type CaptureCandidate,
  type CaptureKind,
  type CaptureOffer,
  type CaptureOffers,
  type CaptureTarget,
} from "../vault/engine-api";
import { useEngine, useVaultState } from "../vault/vault-context";
import "../agents/agents.css";
import "./capture.css";

export interface CaptureOfferDialogProps {
  offer: CaptureOffer;
  offers: CaptureOffers;
}

const KIND_OPTIONS = [
  { value: "secretKey", label: "API or secret key" },
  { value: "recoveryCodes", label: "Recovery codes" },
] as const;

const WHERE_OPTIONS = [
  { value: "new", label: "A new API item" },
  { value: "existing", label: "An existing API item" },
] as const;

const REPLACE_LABELS: Record<CaptureKind, string> = {
  secretKey: "Replace the saved key",
  recoveryCodes: "Replace the saved recovery codes",
};

/** Text selected in another app: the user says what it is and where it goes, or doesn't save. */
export function CaptureOfferDialog({ offer, offers }: CaptureOfferDialogProps) {
  const engine = useEngine();
  const vault = useVaultState();
  const notify = useNotify();
  const now = useNow(1000);
  const [kind, setKind] = useState<CaptureKind>(offer.guess);
  const [where, setWhere] = useState<"new" | "existing">("new");
  const [title, setTitle] = useState(defaultCaptureTitle(offer.app.name));
  const [search, setSearch] = useState("");
  const [candidates, setCandidates] = useState<CaptureCandidate[]>([]);
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [replace, setReplace] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const toNew = kind === "secretKey" && where === "new";

  useEffect(() => {
    if (toNew) return;
    let live = true;
    captureCandidates(engine, kind, search).then(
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
  }, [engine, kind, search, toNew, vault]);

  const chosen = toNew ? null : (candidates.find((c) => c.id === chosenId) ?? null);
  const target: CaptureTarget | null = toNew
    ? { type: "new", title }
    : chosen && { type: "existing", itemId: chosen.id, replace };

  const cancel = () => {
    offers.finish(offer.id, { status: "cancelled" });
  };
  const save = () => {
    if (target === null || busy) return;
    setBusy(true);
    setError(null);
    saveCapture(engine, offers, offer.id, { kind, target }).then(
      (savedTitle) => {
        notify(`Saved to ${savedTitle}`, "success");
      },
      (e: unknown) => {
        setBusy(false);
        setError(e instanceof Error ? e.message : String(e));
      },
    );
  };
  const pickKind = (value: CaptureKind) => {
    setKind(value);
    setChosenId(null);
    setReplace(false);
    setError(null);
  };

  return (
    <RequestModal
      title="Save selected text"
      onEscape={cancel}
      footer={
        <>
          <Button variant="secondary" onPress={cancel}>
            Don’t save
          </Button>
          <Button variant="primary" isDisabled={target === null || busy} onPress={save}>
            Save
          </Button>
        </>
      }
    >
      <p>
        From <strong>{offer.app.name}</strong>
        {offer.app.developer !== undefined && (
          <span className="agent-muted"> · Developer: {offer.app.developer}</span>
        )}
      </p>
      <p className="capture-preview" aria-label="Selected text, hidden">
        {offer.previews[kind]}
      </p>
      <RadioGroup
        label="What it is"
        orientation="horizontal"
        value={kind}
        onChange={pickKind}
        options={KIND_OPTIONS}
      />
      {kind === "secretKey" && (
        <RadioGroup
          label="Save to"
          orientation="horizontal"
          value={where}
          onChange={(value) => {
            setWhere(value);
            setError(null);
          }}
          options={WHERE_OPTIONS}
        />
      )}
      {toNew ? (
        <TextField label="Title" value={title} onChange={setTitle} />
      ) : (
        <>
          <TextField
            label={kind === "secretKey" ? "Search API items" : "Search logins"}
            type="search"
            value={search}
            onChange={setSearch}
          />
          <CandidateList
            kind={kind}
            candidates={candidates}
            chosen={chosen?.id ?? null}
            onChoose={(id) => {
              setChosenId(id);
              setReplace(false);
              setError(null);
            }}
          />
          {chosen?.hasValue === true && (
            <Checkbox isSelected={replace} onChange={setReplace}>
              {REPLACE_LABELS[kind]}
            </Checkbox>
          )}
        </>
      )}
      {error !== null && (
        <div className="inline-notice" data-kind="danger" role="alert">
          {error}
        </div>
      )}
      <p className="agent-muted" aria-live="polite">
        {timeLeftText(offer.expiresAt, now)}
      </p>
    </RequestModal>
  );
}

interface CandidateListProps {
  kind: CaptureKind;
  candidates: CaptureCandidate[];
  chosen: string | null;
  onChoose: (id: string) => void;
}

function CandidateList({ kind, candidates, chosen, onChoose }: CandidateListProps) {
  const noun = kind === "secretKey" ? "API item" : "login";
  if (candidates.length === 0)
    return <p className="agent-muted">{`No ${noun} in Obelin matches. Try searching.`}</p>;
  const has = kind === "secretKey" ? "has a key" : "has recovery codes";
  return (
    <div className="agent-candidates" role="radiogroup" aria-label={`${noun}s`}>
      {candidates.map((c) => (
        <label key={c.id} className="agent-candidate">
          <input
            type="radio"
            name="capture-target"
            checked={chosen === c.id}
            onChange={() => {
              onChoose(c.id);
            }}
          />
          <KeyRound size={16} aria-hidden="true" />
          <span className="agent-candidate-text">
            <span className="agent-candidate-title">{c.title}</span>
            <span className="agent-muted">{c.hasValue ? `${c.where} · ${has}` : c.where}</span>
          </span>
        </label>
      ))}
    </div>
  );
}
