import { useState, type ReactNode } from "react";
import { Button, Dialog, PasswordField } from "../../components";

export interface ConfirmPasswordDialogProps {
  isOpen: boolean;
  /** The confirm button's label ("Show", "Continue", "Turn off"…). */
  confirmLabel: string;
  busyText?: string;
  busy: boolean;
  message?: ReactNode;
  danger?: boolean;
  onConfirm: (password: string) => void;
  onCancel: () => void;
}

/** "Confirm master password" before a step that reveals or changes something. */
export function ConfirmPasswordDialog({
  isOpen,
  confirmLabel,
  busyText,
  busy,
  message,
  danger = false,
  onConfirm,
  onCancel,
}: ConfirmPasswordDialogProps) {
  const [password, setPassword] = useState("");
  const close = () => {
    setPassword("");
    onCancel();
  };
  const confirm = () => {
    if (password === "" || busy) return;
    onConfirm(password);
  };
  return (
    <Dialog
      isOpen={isOpen}
      onClose={close}
      title="Confirm master password"
      busy={busy}
      footer={
        <>
          <Button variant="secondary" onPress={close} isDisabled={busy}>
            Cancel
          </Button>
          <Button
            variant={danger ? "danger" : "primary"}
            onPress={confirm}
            isDisabled={password === ""}
            busy={busy}
            busyText={busyText}
          >
            {confirmLabel}
          </Button>
        </>
      }
    >
      {message !== undefined && <p>{message}</p>}
      <PasswordField
        label="Master password"
        value={password}
        onChange={setPassword}
        autoFocus
        onEnter={confirm}
      />
    </Dialog>
  );
}
