import { Trash2 } from "lucide-react";
import { useState } from "react";
import { Button, Dialog, PasswordField, TextField } from "../../components";
import { useNotify } from "../../feedback/notices";
import { deleteAccount } from "../../vault/engine-api";
import { useAction } from "../parts/use-action";
import { canDeleteAccount } from "../settings-rules";
import { SettingsActions, SettingsCard } from "../SettingsCard";

/** Erases the account everywhere, after the password and the typed word. */
export function DeleteAccountSection() {
  const [open, setOpen] = useState(false);
  return (
    <SettingsCard
      title="Delete account"
      tone="danger"
      lead="Permanently erases your vaults from the server and every device. This can't be undone."
    >
      <SettingsActions>
        <Button
          variant="danger"
          icon={Trash2}
          onPress={() => {
            setOpen(true);
          }}
        >
          Delete account…
        </Button>
      </SettingsActions>
      {open && (
        <DeleteAccountDialog
          onClose={() => {
            setOpen(false);
          }}
        />
      )}
    </SettingsCard>
  );
}

export function DeleteAccountDialog({ onClose }: { onClose: () => void }) {
  const notify = useNotify();
  const { busy, run } = useAction();
  const [password, setPassword] = useState("");
  const [word, setWord] = useState("");
  const ready = canDeleteAccount(password, word);
  const submit = () => {
    if (!ready || busy) return;
    run(
      (engine) => deleteAccount(engine, password),
      () => {
        notify("Your account was deleted", "success");
        onClose();
      },
    );
  };
  return (
    <Dialog
      isOpen
      alert
      busy={busy}
      onClose={onClose}
      title="Delete account"
      footer={
        <>
          <Button variant="secondary" onPress={onClose} isDisabled={busy}>
            Cancel
          </Button>
          <Button
            variant="danger"
            isDisabled={!ready}
            busy={busy}
            busyText="Deleting…"
            onPress={submit}
          >
            Delete my account
          </Button>
        </>
      }
    >
      <p>
        Everything in every vault you own will be permanently erased. Export a backup first if you
        need one.
      </p>
      <PasswordField
        label="Master password"
        value={password}
        onChange={setPassword}
        isDisabled={busy}
        autoFocus
      />
      <TextField
        label='Type "delete" to confirm'
        value={word}
        onChange={setWord}
        isDisabled={busy}
        autoComplete="off"
        onEnter={submit}
      />
    </Dialog>
  );
}
