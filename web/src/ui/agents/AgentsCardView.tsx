import { Copy } from "lucide-react";
import { useState } from "react";
import type { AgentActivity } from "../../native/commands";
import { invoke } from "../../native/native";
import { Button, Switch } from "../components";
import { webClipboard } from "../feedback/copy";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import { setupSnippets, type SetupSnippet } from "./setup-snippets";
import { useAgentCard } from "./use-agent-card";
import "./agents.css";

const ACTIVITY_SHOWN = 10;

interface CardNotice {
  kind: "danger" | "warning";
  text: string;
}

function clockText(ms: number): string {
  return new Date(ms).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" });
}

function failed(result: string): boolean {
  return /^(failed|blocked|denied)/.test(result);
}

/** The AI agents card of the settings screen: the switch, set-up lines, what agents hold, and what they did. */
export function AgentsCardView() {
  const { settings, overview, clock, reload, setEnabled } = useAgentCard();
  const [notice, setNotice] = useState<CardNotice | null>(null);
  const [expanded, setExpanded] = useState(false);
  const [saving, setSaving] = useState(false);
  if (settings === null) return null;

  const toggle = async (enabled: boolean) => {
    setSaving(true);
    setNotice(null);
    try {
      const unfinished = await invoke("agent_set_enabled", { enabled });
      setEnabled(enabled);
      if (typeof unfinished === "string" && unfinished !== "")
        setNotice({ kind: "warning", text: unfinished });
    } catch (e) {
      setNotice({ kind: "danger", text: errorText(e) });
      await reload();
    } finally {
      setSaving(false);
    }
  };

  const revoke = async (id: string) => {
    setNotice(null);
    try {
      const answer = await invoke("agent_revoke", { grantId: id });
      if (typeof answer === "string" && answer !== "") setNotice({ kind: "warning", text: answer });
    } catch (e) {
      setNotice({ kind: "danger", text: errorText(e) });
    }
    await reload();
  };

  const grants = overview.grants.filter((g) => g.expiresMs > clock);
  const sessions = overview.sessions.filter((s) => s.expiresMs > clock);
  const activity = expanded ? overview.activity : overview.activity.slice(0, ACTIVITY_SHOWN);
  const unavailable = [settings.websitesUnavailable, settings.appsUnavailable].filter(
    (t): t is string => typeof t === "string" && t !== "",
  );

  return (
    <section className="settings-section agents-card" aria-labelledby="agents-card-heading">
      <h2 id="agents-card-heading">AI agents</h2>
      <div className="agents-switch">
        <Switch
          isSelected={settings.enabled}
          isDisabled={saving}
          onChange={(value) => {
            void toggle(value);
          }}
        >
          Let AI agents request sign-ins
        </Switch>
        <p className="agent-muted">
          Agents like Claude Code can ask to sign in to a website or app for you. You approve every
          request here and pick the login yourself; the agent never sees your passwords, usernames
          or codes.
        </p>
      </div>
      {notice !== null && (
        <div className="inline-notice" data-kind={notice.kind} role="alert">
          <p>{notice.text}</p>
        </div>
      )}
      {unavailable.length > 0 && (
        <div className="inline-notice" data-kind="info" role="status">
          {unavailable.map((text) => (
            <p key={text}>{text}</p>
          ))}
        </div>
      )}

      <h3>Set up an agent</h3>
      {setupSnippets(settings.exePath, settings.os).map((snippet) => (
        <Snippet key={snippet.label} snippet={snippet} />
      ))}

      <h3>Active grants</h3>
      {grants.length === 0 ? (
        <p className="agent-muted">No agent can sign in right now.</p>
      ) : (
        <ul className="agents-rows">
          {grants.map((g) => (
            <li key={g.id} className="agents-row">
              <div className="agents-row-text">
                <p>
                  <strong>{g.itemTitle}</strong> on {g.target}
                </p>
                <p className="agent-muted">
                  {[
                    g.client,
                    g.once ? "once" : "any number of times",
                    `until ${clockText(g.expiresMs)}`,
                  ].join(" · ")}
                </p>
              </div>
              <Button variant="secondary" size="sm" onPress={() => void revoke(g.id)}>
                Revoke
              </Button>
            </li>
          ))}
        </ul>
      )}

      <h3>Agent sessions</h3>
      {sessions.length === 0 ? (
        <p className="agent-muted">No agent session is open.</p>
      ) : (
        <ul className="agents-rows">
          {sessions.map((s) => (
            <li key={s.id} className="agents-row">
              <div className="agents-row-text">
                <p>
                  <strong>{s.identityTitle}</strong> on {s.sites}
                </p>
                <p className="agent-muted">
                  {[s.client, s.operations.join(", "), `until ${clockText(s.expiresMs)}`].join(
                    " · ",
                  )}
                </p>
              </div>
              <Button variant="secondary" size="sm" onPress={() => void revoke(s.id)}>
                Revoke
              </Button>
            </li>
          ))}
        </ul>
      )}

      <h3>Activity</h3>
      {overview.activity.length === 0 ? (
        <p className="agent-muted">Nothing yet.</p>
      ) : (
        <ul className="agents-activity">
          {activity.map((entry, i) => (
            <ActivityLine key={`${String(entry.atMs)}-${String(i)}`} entry={entry} />
          ))}
        </ul>
      )}
      {overview.activity.length > ACTIVITY_SHOWN && (
        <Button
          variant="quiet"
          size="sm"
          onPress={() => {
            setExpanded((e) => !e);
          }}
        >
          {expanded ? "Show less" : `Show all ${String(overview.activity.length)}`}
        </Button>
      )}
      <p className="agent-muted">
        Kept on this device until Obelin quits. Grants end when you lock Obelin or quit it.
      </p>
    </section>
  );
}

function ActivityLine({ entry }: { entry: AgentActivity }) {
  const rest = [entry.action, entry.item, entry.target].filter(
    (part): part is string => typeof part === "string" && part !== "",
  );
  return (
    <li className="agents-activity-line">
      {clockText(entry.atMs)} · <strong>{entry.client}</strong> · {rest.join(" · ")} ·{" "}
      <span className={failed(entry.result) ? "agents-danger" : undefined}>{entry.result}</span>
    </li>
  );
}

function Snippet({ snippet }: { snippet: SetupSnippet }) {
  const notify = useNotify();
  const copy = async () => {
    try {
      // A set-up line is no secret: it stays on the clipboard.
      await webClipboard.write(snippet.text, null);
      notify(`${snippet.label} set-up copied`, "success");
    } catch {
      notify("Couldn't copy to the clipboard", "danger");
    }
  };
  return (
    <div className="agents-snippet">
      <div className="agents-snippet-head">
        <span className="agents-snippet-label">{snippet.label}</span>
        <Button
          variant="secondary"
          size="sm"
          icon={Copy}
          aria-label={`Copy the ${snippet.label} set-up`}
          onPress={() => void copy()}
        >
          Copy
        </Button>
      </div>
      <pre className="agents-snippet-text">{snippet.text}</pre>
      <p className="agent-muted">{snippet.hint}</p>
    </div>
  );
}
