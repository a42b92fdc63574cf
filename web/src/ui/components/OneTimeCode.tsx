import { codeHalves } from "./code-halves";

export interface OneTimeCodeProps {
  code: string;
  /** Seconds left in the current period. */
  remaining: number;
  period: number;
  /** Below this many seconds the code is drawn in the warning colour. */
  urgentBelow?: number;
}

/** The digits in two halves, and a ring that empties as the period runs out. */
export function OneTimeCode({ code, remaining, period, urgentBelow = 6 }: OneTimeCodeProps) {
  const [first, second] = codeHalves(code);
  const urgent = remaining < urgentBelow;
  const r = 8;
  const circumference = 2 * Math.PI * r;
  const fraction = period > 0 ? Math.max(0, Math.min(1, remaining / period)) : 0;
  return (
    <span className="otp" data-urgent={urgent || undefined}>
      <span className="otp-code mono" aria-label={code.split("").join(" ")}>
        <span className="otp-group">{first}</span> <span className="otp-group">{second}</span>
      </span>
      <svg
        className="otp-ring"
        width="20"
        height="20"
        viewBox="0 0 20 20"
        role="img"
        aria-label={`${remaining} seconds left`}
      >
        <circle cx="10" cy="10" r={r} className="otp-ring-track" />
        <circle
          cx="10"
          cy="10"
          r={r}
          className="otp-ring-fill"
          strokeDasharray={circumference}
          strokeDashoffset={circumference * (1 - fraction)}
          transform="rotate(-90 10 10)"
        />
      </svg>
      <span className="otp-seconds" aria-hidden="true">
        {remaining}
      </span>
    </span>
  );
}
