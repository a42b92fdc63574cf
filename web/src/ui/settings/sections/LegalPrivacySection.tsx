import { useState } from "react";
import { Button } from "../../components";
import { OPERATOR_CONTACT } from "../../build-settings";
import { TermsLinks } from "../../onboarding/TermsLinks";
import { acceptTerms, termsStatus, TERMS_VERSION } from "../../vault/engine-api";
import { useVaultState } from "../../vault/vault-context";
import { TermsCheckbox } from "../parts/TermsCheckbox";
import { useAction } from "../parts/use-action";
import { SettingsActions, SettingsCard } from "../SettingsCard";

export const NOT_CONFIRMED = "Agreement record could not be confirmed.";

/** The line shown when the server's record holds the current terms. */
export function acceptedLine(version: string, acceptedAt: string): string {
  const at = new Date(acceptedAt);
  const when = Number.isNaN(at.getTime()) ? acceptedAt : at.toLocaleString();
  return "Terms " + version + " accepted on " + when + ".";
}

type Outcome = { ok: boolean; text: string } | null;

export function LegalPrivacySection() {
  const state = useVaultState();
  const { busy, run } = useAction();
  const [ticked, setTicked] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>(null);
  if (state === null) return null;
  const show = (record: { version: string; acceptedAt: string } | null, missing: Outcome) => {
    setOutcome(
      record?.version === TERMS_VERSION
        ? { ok: true, text: acceptedLine(record.version, record.acceptedAt) }
        : missing,
    );
  };
  return (
    <SettingsCard title="Legal & privacy">
      <p>{OPERATOR_CONTACT}</p>
      <TermsLinks />
      {!state.synced ? (
        <p className="settings-hint">
          This vault is local to your device. No hosted account agreement record is sent until you
          connect to a server.
        </p>
      ) : (
        <>
          <p className="settings-hint">
            Existing accounts are not presumed to have accepted. You can review and accept the
            current agreement here; your vault and export tools remain available.
          </p>
          <TermsCheckbox isSelected={ticked} onChange={setTicked} links={false} />
          <SettingsActions>
            <Button
              variant="primary"
              isDisabled={!ticked}
              busy={busy}
              busyText="Saving…"
              onPress={() => {
                run(
                  async (engine) => {
                    await acceptTerms(engine, TERMS_VERSION);
                    return termsStatus(engine);
                  },
                  (record) => {
                    show(record, { ok: false, text: NOT_CONFIRMED });
                  },
                );
              }}
            >
              Accept current Terms
            </Button>
            <Button
              variant="quiet"
              isDisabled={busy}
              onPress={() => {
                run(
                  (engine) => termsStatus(engine),
                  (record) => {
                    show(record, null);
                  },
                );
              }}
            >
              Check agreement record
            </Button>
          </SettingsActions>
          {outcome !== null && (
            <p className={outcome.ok ? "settings-ok" : "form-error"} role="status">
              {outcome.text}
            </p>
          )}
        </>
      )}
    </SettingsCard>
  );
}
