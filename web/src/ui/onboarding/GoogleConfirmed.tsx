import { CircleCheck } from "lucide-react";

/** What a finished Google hand-off confirmed, above the form it opened. */
export function GoogleConfirmed({ email, text }: { email: string; text: string }) {
  return (
    <div className="inline-notice" data-kind="success" role="status">
      <p className="inline-notice-title">
        <CircleCheck size={16} aria-hidden="true" /> Google account confirmed
      </p>
      <p className="inline-notice-strong">{email}</p>
      <p>{text}</p>
    </div>
  );
}
