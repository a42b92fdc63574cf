import { useState } from "react";
import { errorText } from "../feedback/error-text";
import { Button } from "./Button";
import { Dialog } from "./Dialog";
import { PasswordField } from "./PasswordField";

export interface ConfirmPasswordDialogProps {
  isOpen: boolean;
  title?: string;
  /** What the step does, above the field. */
  message?: string;
  /** The confirm button's label ("Show", "Continue", "Turn off"…). */
  confirmLabel: string;
  busyText?: string;
  danger?: boolean;
  /** Runs the step; a rejection's text is shown under the field and the dialog stays. */
  onConfirm: (password: string) => Promise<void>;
  onClose: () => void;
}

/** "Confirm master password" before a step that reveals or changes something; each opening starts empty. */
export function ConfirmPasswordDialog(props: ConfirmPasswordDialogProps) {
  return props.isOpen ? <OpenDialog {...props} /> : null;
}

function OpenDialog({
  title = "Confirm master password",
  message,
  confirmLabel,
  busyText,
  danger = false,
  onConfirm,
  onClose,
}: ConfirmPasswordDialogProps) {
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = () => {
    if (password === "" || busy) return;
    setBusy(true);
    setError(null);
    onConfirm(password).then(
      () => {
        setBusy(false);
      },
      (e: unknown) => {
        setError(errorText(e));
        setPassword("");
        setBusy(false);
      },
    );
  };

  return (
    <Dialog
      isOpen
      onClose={onClose}
      title={title}
      busy={busy}
      footer={
        <>
          <Button variant="secondary" onPress={onClose} isDisabled={busy}>
            Cancel
          </Button>
          <Button
            variant={danger ? "danger" : "primary"}
            onPress={submit}
            isDisabled={password === ""}
            busy={busy}
            busyText={busyText}
          >
            {confirmLabel}
          </Button>
        </>
      }
    >
      <form
        className="form"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        {message !== undefined && <p>{message}</p>}
        <PasswordField
          label="Master password"
          value={password}
          onChange={setPassword}
          autoFocus
          error={error}
        />
      </form>
    </Dialog>
  );
}
