import { useReset, type ResetStart } from "./reset-context";

/** "Forgot master password?" under a sign-in or unlock form; starts a reset with what the form knows. */
export function ForgotPasswordLink({ from }: { from: () => ResetStart }) {
  const { start } = useReset();
  return (
    <button
      type="button"
      className="link-button"
      onClick={() => {
        start(from());
      }}
    >
      Forgot master password?
    </button>
  );
}
