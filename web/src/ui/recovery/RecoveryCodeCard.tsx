import { Download } from "lucide-react";
import { useState } from "react";
import { Button, Checkbox, CopyButton } from "../components";
import { downloadText } from "../onboarding/download";
import { RECOVERY_CODE_KIT_FILE, recoveryCodeKitText } from "../vault/engine-api";
import "./recovery.css";

export interface RecoveryCodeCardProps {
  recoveryCode: string;
  email: string;
  serverUrl: string | null;
  secretKey: string | null;
  /** The button under the card, pressable once the user says the code is saved. */
  doneLabel: string;
  onDone: () => void;
}

/** A new recovery code, shown once, with its Recovery Kit. */
export function RecoveryCodeCard({
  recoveryCode,
  email,
  serverUrl,
  secretKey,
  doneLabel,
  onDone,
}: RecoveryCodeCardProps) {
  const [saved, setSaved] = useState(false);
  return (
    <div className="form recovery-code-card">
      <div className="secret-key-box">
        <p className="recovery-code-label" id="recovery-code-label">
          Recovery code
        </p>
        <code className="secret-key mono" aria-labelledby="recovery-code-label">
          {recoveryCode}
        </code>
      </div>
      <div className="button-row">
        <CopyButton value={recoveryCode} label="Recovery code" />
        <Button
          icon={Download}
          onPress={() => {
            downloadText(
              RECOVERY_CODE_KIT_FILE,
              recoveryCodeKitText({ email, serverUrl, secretKey, recoveryCode }),
            );
          }}
        >
          Download Recovery Kit
        </Button>
      </div>
      <div className="inline-notice" data-kind="warning" role="note">
        <p>
          This code is shown only once. Anyone with it and your email can take over your account, so
          keep it offline (printed, or somewhere safe), not in Obelin.
        </p>
      </div>
      <Checkbox isSelected={saved} onChange={setSaved}>
        I've saved my recovery code somewhere safe.
      </Checkbox>
      <Button variant="primary" wide isDisabled={!saved} onPress={onDone}>
        {doneLabel}
      </Button>
    </div>
  );
}
