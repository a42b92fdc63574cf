import { AlertTriangle, CheckCircle2, ShieldQuestion, XCircle } from "lucide-react";
import { TextField } from "../components";
import {
  fingerprintState,
  type FingerprintFacts,
  type FingerprintState,
} from "./fingerprint-state";
import "./sharing.css";

export interface FingerprintCheckProps extends FingerprintFacts {
  /** whose key this is, as the screen names them */
  email: string;
  typed: string;
  onTyped: (typed: string) => void;
  isDisabled?: boolean;
}

export function fingerprintStateText(state: FingerprintState, email: string): string {
  switch (state) {
    case "confirmed":
      return "Fingerprint confirmed";
    case "matches":
      return "Fingerprints match";
    case "mismatch":
      return "That fingerprint doesn't match their key";
    case "changed":
      return `${email}'s key changed since you confirmed it. Compare fingerprints with them again before you go on.`;
    case "unchecked":
      return `Ask ${email} to read you their sharing fingerprint, and compare it with this one.`;
  }
}

const ICONS = {
  confirmed: CheckCircle2,
  matches: CheckCircle2,
  mismatch: XCircle,
  changed: AlertTriangle,
  unchecked: ShieldQuestion,
} as const;

/** Someone's key fingerprint, whether it is confirmed, and the field to compare it when it isn't. */
export function FingerprintCheck({
  email,
  fingerprint,
  confirmed,
  keyChanged,
  typed,
  onTyped,
  isDisabled,
}: FingerprintCheckProps) {
  const state = fingerprintState({ fingerprint, confirmed, keyChanged }, typed);
  const Icon = ICONS[state];
  return (
    <div className="fp-check" data-state={state}>
      <div className="fp-line">
        <span className="fp-label">Their fingerprint</span>
        <code className="fp-value">{fingerprint === "" ? "Unreadable key" : fingerprint}</code>
      </div>
      <p className={`fp-state fp-state-${state}`} role={state === "mismatch" ? "alert" : "status"}>
        <Icon size={16} aria-hidden="true" />
        <span>{fingerprintStateText(state, email)}</span>
      </p>
      {!confirmed && (
        <TextField
          label="Fingerprint they read to you"
          value={typed}
          onChange={onTyped}
          mono
          autoComplete="off"
          isDisabled={isDisabled}
          hint="Spaces and capitals don't matter."
        />
      )}
    </div>
  );
}
