import { Button } from "../components";
import { AuthCard } from "./AuthCard";
import type { GoogleState } from "./google";
import { TermsLinks } from "./TermsLinks";

export interface WelcomeProps {
  google: GoogleState;
  onGoogle: () => void;
  onCancelGoogle: () => void;
  onCreate: () => void;
  onSignIn: () => void;
}

export function Welcome({ google, onGoogle, onCancelGoogle, onCreate, onSignIn }: WelcomeProps) {
  return (
    <AuthCard
      centered
      title="Obelin"
      lead="Your passwords are encrypted on this device before they ever leave it. Only you hold the keys."
      foot={<TermsLinks />}
    >
      <GoogleBlock google={google} onGoogle={onGoogle} onCancel={onCancelGoogle} />
      <div className="auth-actions">
        <Button variant="primary" wide onPress={onCreate} autoFocus>
          Create an account
        </Button>
        <Button variant="secondary" wide onPress={onSignIn}>
          Sign in on this device
        </Button>
      </div>
    </AuthCard>
  );
}

function GoogleBlock({
  google,
  onGoogle,
  onCancel,
}: {
  google: GoogleState;
  onGoogle: () => void;
  onCancel: () => void;
}) {
  switch (google.phase) {
    case "confirming":
      return (
        <p className="auth-status" role="status">
          Confirming your Google account…
        </p>
      );
    case "waiting":
      return (
        <div className="inline-notice" data-kind="info" role="status">
          <p className="inline-notice-title">Continue in your browser</p>
          <p>
            Obelin opened Google sign-in in your default browser. Come back here when you’re done.
          </p>
          <Button variant="secondary" size="sm" onPress={onCancel}>
            Cancel
          </Button>
        </div>
      );
    case "failed":
      return (
        <>
          <p className="form-error" role="alert">
            {google.error}
          </p>
          <GoogleButton onPress={onGoogle} />
        </>
      );
    case "offered":
      return <GoogleButton onPress={onGoogle} />;
    default:
      return null;
  }
}

function GoogleButton({ onPress }: { onPress: () => void }) {
  return (
    <Button variant="secondary" wide onPress={onPress} className="google-button">
      Continue with Google
    </Button>
  );
}
