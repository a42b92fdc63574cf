import { Download } from "lucide-react";
import { useState } from "react";
import { Button, Checkbox, CopyButton } from "../components";
import { useVaultState } from "../vault/vault-context";
import { RECOVERY_KIT_FILE, recoveryKitText } from "./account-rules";
import { AuthCard } from "./AuthCard";
import { downloadText } from "./download";

export interface SecretKeyScreenProps {
  secretKey: string;
  onContinue: () => void;
}

export function SecretKeyScreen({ secretKey, onContinue }: SecretKeyScreenProps) {
  const state = useVaultState();
  const [saved, setSaved] = useState(false);
  return (
    <AuthCard
      title="Save your Secret Key"
      lead="This key is created on your device and never sent to the server. You'll need it — with your master password — to sign in on a new phone or computer."
    >
      <div className="form">
        <div className="secret-key-box">
          <code className="secret-key mono" aria-label="Secret Key">
            {secretKey}
          </code>
        </div>
        <div className="button-row">
          <CopyButton value={secretKey} label="Secret Key" />
          <Button
            icon={Download}
            onPress={() => {
              downloadText(
                RECOVERY_KIT_FILE,
                recoveryKitText(state?.email ?? "", state?.serverUrl ?? null, secretKey),
              );
            }}
          >
            Download Recovery Kit
          </Button>
        </div>
        <Checkbox isSelected={saved} onChange={setSaved}>
          I've saved my Secret Key somewhere safe.
        </Checkbox>
        <Button variant="primary" wide isDisabled={!saved} onPress={onContinue}>
          Continue
        </Button>
      </div>
    </AuthCard>
  );
}
