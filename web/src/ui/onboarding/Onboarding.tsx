import { useState } from "react";
import { RecoveryOffer } from "../recovery/RecoveryOffer";
import { CreateAccount } from "./CreateAccount";
import { useGoogleHandoff } from "./google";
import { SecretKeyScreen } from "./SecretKeyScreen";
import { SignIn } from "./SignIn";
import { Welcome } from "./Welcome";

export interface OnboardingProps {
  /** The Secret Key of an account just made, shown once. */
  newSecretKey: string | null;
  onSecretKey: (secretKey: string | null) => void;
}

type Stage = "welcome" | "create" | "sign-in";

export function Onboarding({ newSecretKey, onSecretKey }: OnboardingProps) {
  const [stage, setStage] = useState<Stage>("welcome");
  const [offering, setOffering] = useState(false);
  const google = useGoogleHandoff();
  const confirmed = google.state.phase === "done" ? google.state.result : null;
  const welcome = () => {
    google.cancel();
    setStage("welcome");
  };

  if (newSecretKey !== null && offering)
    return (
      <RecoveryOffer
        onDone={() => {
          setOffering(false);
          onSecretKey(null);
        }}
      />
    );
  if (newSecretKey !== null) {
    return (
      <SecretKeyScreen
        secretKey={newSecretKey}
        onContinue={() => {
          setOffering(true);
        }}
      />
    );
  }
  // A finished hand-off decides the form itself: sign in for an existing account, else create one.
  const shown: Stage = confirmed !== null ? (confirmed.existing ? "sign-in" : "create") : stage;
  if (shown === "create")
    return <CreateAccount google={confirmed} onBack={welcome} onCreated={onSecretKey} />;
  if (shown === "sign-in") return <SignIn google={confirmed} onBack={welcome} />;
  return (
    <Welcome
      google={google.state}
      onGoogle={google.start}
      onCancelGoogle={google.cancel}
      onCreate={() => {
        setStage("create");
      }}
      onSignIn={() => {
        setStage("sign-in");
      }}
    />
  );
}
