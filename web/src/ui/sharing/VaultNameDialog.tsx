import { useState } from "react";
import { Button, Dialog, TextField } from "../components";
import { errorText } from "../feedback/error-text";

export interface VaultNameDialogProps {
  title: string;
  initial: string;
  confirmLabel: string;
  busyText: string;
  onSave: (name: string) => Promise<void>;
  onClose: () => void;
}

/** Naming a new vault or renaming one. */
export function VaultNameDialog({
  title,
  initial,
  confirmLabel,
  busyText,
  onSave,
  onClose,
}: VaultNameDialogProps) {
  const [name, setName] = useState(initial);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const ready = name.trim() !== "" && name.trim() !== initial.trim();
  const save = () => {
    if (!ready || busy) return;
    setBusy(true);
    setError(null);
    onSave(name.trim()).then(
      () => {
        setBusy(false);
        onClose();
      },
      (e: unknown) => {
        setBusy(false);
        setError(errorText(e));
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
          <Button onPress={onClose} isDisabled={busy}>
            Cancel
          </Button>
          <Button
            variant="primary"
            onPress={save}
            busy={busy}
            busyText={busyText}
            isDisabled={!ready}
          >
            {confirmLabel}
          </Button>
        </>
      }
    >
      <TextField
        label="Vault name"
        value={name}
        onChange={setName}
        onEnter={save}
        autoFocus
        autoComplete="off"
        error={error}
      />
    </Dialog>
  );
}
