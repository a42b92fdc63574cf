import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";
import { Button, ProductMark } from "../components";

export interface AuthCardProps {
  title: string;
  lead?: ReactNode;
  onBack?: () => void;
  children: ReactNode;
  /** Drawn under the card: links and quieter actions. */
  foot?: ReactNode;
  /** The welcome screen: a larger mark, everything centred. */
  centered?: boolean;
}

/** The centred card every onboarding and lock screen sits on. */
export function AuthCard({ title, lead, onBack, children, foot, centered = false }: AuthCardProps) {
  return (
    <main className="auth">
      <div className="auth-column">
        <div className="auth-card">
          <div className={centered ? "auth-head auth-head-centered" : "auth-head"}>
            {onBack ? (
              <Button
                variant="quiet"
                icon={ArrowLeft}
                iconOnly
                onPress={onBack}
                className="auth-back"
              >
                Back
              </Button>
            ) : (
              <ProductMark size={centered ? 56 : 40} />
            )}
            <h1 className="auth-title">{title}</h1>
            {lead !== undefined && <p className="auth-lead">{lead}</p>}
          </div>
          {children}
        </div>
        {foot !== undefined && <div className="auth-foot">{foot}</div>}
      </div>
    </main>
  );
}
