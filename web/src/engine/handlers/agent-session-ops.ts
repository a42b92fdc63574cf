import type { ItemOpsDeps } from "../items/item-ops";
import type { VaultOpsDeps } from "../items/vault-ops";
import { SESSION_ENDED } from "./agent-text";
import type { AgentLookupDeps } from "./agent-identity";

/** The native half's commit check: revocation, expiry or lock that came first wins. */
export interface SessionCommit {
  commit(opId: string, account: string): Promise<unknown>;
  done(opId: string): Promise<unknown>;
}

/** What the session operations use of the engine. */
export type AgentWriteDeps = AgentLookupDeps & ItemOpsDeps & VaultOpsDeps;

/** Asks to commit, runs the change, and always reports the operation done. */
export async function committed<T>(
  session: SessionCommit,
  opId: unknown,
  account: string,
  change: () => Promise<T>,
): Promise<T> {
  try {
    if (typeof opId !== "string" || opId === "") throw new Error(SESSION_ENDED);
    try {
      await session.commit(opId, account);
    } catch {
      throw new Error(SESSION_ENDED);
    }
    return await change();
  } finally {
    if (typeof opId === "string" && opId !== "") await session.done(opId).catch(() => undefined);
  }
}
