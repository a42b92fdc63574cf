import { KeyRound } from "lucide-react";
import { useState } from "react";
import { Button, ConfirmDialog } from "../components";
import { useNotify } from "../feedback/notices";
import { failureText, generateSshKey, type SshKey } from "./item-actions";

export const REPLACE_KEY_QUESTION =
  "Replace this item's key with a new one? The current private key will be overwritten when you save.";

export interface SshKeyGeneratorProps {
  hasKey: boolean;
  comment: string;
  onKey: (key: SshKey) => void;
}

/** Makes an Ed25519 key pair for the form; asks first when it would replace a key. */
export function SshKeyGenerator({ hasKey, comment, onKey }: SshKeyGeneratorProps) {
  const notify = useNotify();
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);

  const generate = async () => {
    setBusy(true);
    try {
      onKey(await generateSshKey(comment));
    } catch (e) {
      notify(failureText(e), "danger");
    } finally {
      setBusy(false);
      setAsking(false);
    }
  };

  return (
    <div className="editor-tool">
      <Button
        variant="secondary"
        icon={KeyRound}
        busy={busy && !asking}
        busyText="Generating…"
        onPress={() => {
          if (hasKey) setAsking(true);
          else void generate();
        }}
      >
        {hasKey ? "Generate a new key" : "Generate a key"}
      </Button>
      <p className="field-hint">An Ed25519 key pair; the comment below goes into the public key.</p>
      <ConfirmDialog
        isOpen={asking}
        title="Replace the key?"
        message={REPLACE_KEY_QUESTION}
        confirmLabel="Replace key"
        busy={busy}
        busyText="Generating…"
        onConfirm={() => {
          void generate();
        }}
        onCancel={() => {
          setAsking(false);
        }}
      />
    </div>
  );
}
