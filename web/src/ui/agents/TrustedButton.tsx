import type { MouseEvent, ReactNode } from "react";

export interface TrustedButtonProps {
  onPress: () => void;
  isDisabled: boolean;
  /** Checked again at the moment of the click, not only when the button was drawn. */
  mayPress: () => boolean;
  children: ReactNode;
}

/**
 * A primary button that only a person can press: synthesised clicks (scripts, automation
 * that dispatches events) are ignored, so nothing on the page can approve for the user.
 */
export function TrustedButton({ onPress, isDisabled, mayPress, children }: TrustedButtonProps) {
  const click = (e: MouseEvent<HTMLButtonElement>) => {
    if (!e.nativeEvent.isTrusted || isDisabled || !mayPress()) return;
    onPress();
  };
  return (
    <button
      type="button"
      className="btn btn-primary btn-md"
      disabled={isDisabled}
      data-disabled={isDisabled || undefined}
      onClick={click}
    >
      <span className="btn-label">{children}</span>
    </button>
  );
}
