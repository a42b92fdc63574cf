import type { ReactNode } from "react";

/** A labelled bar with its count in words; the bar is announced as a progressbar. */
export function ProgressLine({
  label,
  done,
  total,
  text,
  action,
}: {
  label: string;
  done: number;
  total: number;
  text: string;
  action?: ReactNode;
}) {
  const share = total > 0 ? Math.min(1, done / total) : 0;
  return (
    <div className="ie-progress">
      <div className="ie-progress-head">
        <span>{label}</span>
        <span className="ie-progress-count">{text}</span>
      </div>
      <div
        className="ie-progress-track"
        role="progressbar"
        aria-label={label}
        aria-valuemin={0}
        aria-valuemax={total}
        aria-valuenow={done}
        aria-valuetext={text}
      >
        <span className="ie-progress-bar" style={{ transform: `scaleX(${String(share)})` }} />
      </div>
      {action}
    </div>
  );
}
