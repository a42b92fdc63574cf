import { useState } from "react";
import { ConfirmDialog } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import { signOut } from "../vault/engine-api";
import { useCall } from "../vault/vault-context";
import { signOutQuestion } from "./sign-out-texts";

export interface SignOutDialogProps {
  isOpen: boolean;
  synced: boolean;
  onClose: () => void;
}

/** Asks first; declining leaves everything as it was. */
export function SignOutDialog({ isOpen, synced, onClose }: SignOutDialogProps) {
  const call = useCall();
  const notify = useNotify();
  const [busy, setBusy] = useState(false);
  const q = signOutQuestion(synced);
  return (
    <ConfirmDialog
      isOpen={isOpen}
      title={q.title}
      message={q.message}
      confirmLabel={q.confirm}
      busyText="Signing out…"
      busy={busy}
      onCancel={onClose}
      onConfirm={() => {
        setBusy(true);
        call((engine) => signOut(engine)).then(
          () => {
            setBusy(false);
            onClose();
          },
          (e: unknown) => {
            setBusy(false);
            notify(errorText(e), "danger");
          },
        );
      }}
    />
  );
}
