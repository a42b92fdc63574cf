import { ChevronRight, RefreshCw, ShieldCheck } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { Button as AriaButton } from "react-aria-components";
import { Button, EmptyState, Skeleton } from "../components";
import { errorText } from "../feedback/error-text";
import { relativeTime } from "../frame/relative-time";
import { useNow } from "../frame/use-now";
import {
  checkHealthNow,
  healthReport,
  ISSUE_KINDS,
  ISSUE_TEXTS,
  scoreBand,
  type CheckView,
  type HealthReport,
  type Issue,
  type IssueKind,
} from "../vault/engine-api";
import { useCall, useEngine, useVaultData } from "../vault/vault-context";
import "./health.css";

const BAND_TEXT = { good: "Good", fair: "Fair", poor: "Needs attention" } as const;

/** Issues grouped by kind, in the order the kinds are listed; kinds without issues left out. */
export function issuesByKind(issues: readonly Issue[]): [IssueKind, Issue[]][] {
  return ISSUE_KINDS.map((kind): [IssueKind, Issue[]] => [
    kind,
    issues.filter((i) => i.kind === kind),
  ]).filter(([, list]) => list.length > 0);
}

/** The vault health view: score, counts per kind, each issue opening its item's editor. */
export function HealthView({ onEdit }: { onEdit: (itemId: string) => void }) {
  const call = useCall();
  const engine = useEngine();
  const data = useVaultData();
  const now = useNow();
  const [report, setReport] = useState<HealthReport | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);

  const read = useCallback(
    (force: boolean) => {
      const op = force ? checkHealthNow : healthReport;
      return call((e) => op(e)).then(
        (r) => {
          setReport(r);
          setError(null);
        },
        (e: unknown) => {
          setError(errorText(e));
        },
      );
    },
    [call],
  );

  // Items changing, or a network check starting or ending, both change what is shown.
  useEffect(() => {
    void read(false);
  }, [read, data.items]);
  useEffect(
    () =>
      engine.health.subscribe(() => {
        void read(false);
      }),
    [engine, read],
  );

  const checkNow = () => {
    setChecking(true);
    void read(true).finally(() => {
      setChecking(false);
    });
  };

  return (
    <section className="page health-view" aria-labelledby="health-title">
      <header className="page-header">
        <div className="page-heading">
          <h1 id="health-title">Vault health</h1>
          <p className="muted">
            Weak, reused and exposed passwords, and sites that could be safer. Everything is checked
            on this device.
          </p>
        </div>
        <div className="page-actions">
          <Button icon={RefreshCw} busy={checking} busyText="Checking…" onPress={checkNow}>
            Check now
          </Button>
        </div>
      </header>
      {report === null ? (
        error !== null ? (
          <p className="form-error" role="alert">
            {error}
          </p>
        ) : (
          <Skeleton rows={4} />
        )
      ) : (
        <HealthReportView report={report} now={now} onEdit={onEdit} />
      )}
    </section>
  );
}

export function HealthReportView({
  report,
  now,
  onEdit,
}: {
  report: HealthReport;
  now: number;
  onEdit: (itemId: string) => void;
}) {
  const { result } = report;
  const band = scoreBand(result.score);
  const groups = issuesByKind(result.issues);
  return (
    <>
      <div className="health-summary">
        <div className="health-score" data-band={band}>
          <span className="health-score-number" aria-label={`Score ${result.score} out of 100`}>
            {result.score}
          </span>
          <span className="health-score-band">{BAND_TEXT[band]}</span>
          <span className="health-score-note">
            {result.checked === 1 ? "1 item checked" : `${result.checked} items checked`}
          </span>
        </div>
        <ul className="health-counts" aria-label="Issues by kind">
          {ISSUE_KINDS.map((kind) => (
            <li key={kind} data-none={result.counts[kind] === 0 || undefined}>
              <span className="health-count">{result.counts[kind]}</span>
              <span>{ISSUE_TEXTS[kind].title}</span>
            </li>
          ))}
        </ul>
      </div>
      <dl className="health-checks">
        <CheckLine name="Exposed passwords" check={report.exposed} now={now} />
        <CheckLine name="Breached sites" check={report.breached} now={now} />
      </dl>
      {groups.length === 0 ? (
        <EmptyState icon={ShieldCheck} title="Nothing to fix">
          No weak, reused or unsafe passwords in your vault.
        </EmptyState>
      ) : (
        groups.map(([kind, issues]) => (
          <section key={kind} className="health-group" aria-label={ISSUE_TEXTS[kind].title}>
            <h2>
              {ISSUE_TEXTS[kind].title} <span className="health-group-count">{issues.length}</span>
            </h2>
            <p className="muted">{ISSUE_TEXTS[kind].advice}</p>
            <ul className="collection">
              {issues.map((issue) => (
                <li key={issue.itemId} className="collection-row">
                  <AriaButton
                    className="collection-open health-issue"
                    onPress={() => {
                      onEdit(issue.itemId);
                    }}
                  >
                    <span className="health-issue-text">
                      <span className="health-issue-title">{issue.title}</span>
                      <span className="muted">{issue.detail}</span>
                    </span>
                    <ChevronRight size={16} aria-hidden="true" />
                  </AriaButton>
                </li>
              ))}
            </ul>
          </section>
        ))
      )}
    </>
  );
}

function CheckLine({ name, check, now }: { name: string; check: CheckView; now: number }) {
  const when =
    check.checkedAt === null
      ? ""
      : ` · last checked ${relativeTime(new Date(check.checkedAt).toISOString(), now)}`;
  return (
    <div className="health-check" data-phase={check.phase}>
      <dt>{name}</dt>
      <dd>
        {check.status}
        {when}
      </dd>
    </div>
  );
}
