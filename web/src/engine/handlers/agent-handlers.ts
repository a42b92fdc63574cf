import type { BridgeHandlers } from "../../bridge/bridge-listener";
import { agentReadContextHandler } from "./agent-context";
import { agentCreateAccountHandler } from "./agent-create-account";
import { agentAccountHandler, agentResolveIdentityHandler } from "./agent-identity";
import type { AgentWriteDeps, SessionCommit } from "./agent-session-ops";
import { agentWriteNoteHandler } from "./agent-write-note";

export type { SessionCommit } from "./agent-session-ops";

/** The agent data kinds, registered after the approval dialogs' kinds. */
export function registerAgentHandlers(
  handlers: BridgeHandlers,
  engine: AgentWriteDeps,
  session: SessionCommit,
): void {
  handlers.register("agentAccount", () => agentAccountHandler(engine));
  handlers.register("agentResolveIdentity", (p) => agentResolveIdentityHandler(engine, p));
  handlers.register("agentCreateAccount", (p) => agentCreateAccountHandler(engine, session, p));
  handlers.register("agentReadContext", (p) => agentReadContextHandler(engine, p));
  handlers.register("agentWriteNote", (p) => agentWriteNoteHandler(engine, session, p));
}
