import type { Observable } from "../core/capabilities";
import { AGENT_LOCKED, accountLabel, payloadObject } from "./agent-text";
import { liveItems, text, type LookupDeps } from "./lookup";

/** What these operations use of the engine. */
export type AgentLookupDeps = Observable & LookupDeps;

/** The account label of the open account; refuses while locked. */
export async function unlockedAccount(engine: AgentLookupDeps): Promise<string> {
  const state = await engine.state();
  if (state.status !== "unlocked") throw new Error(AGENT_LOCKED);
  return accountLabel(state);
}

export async function agentAccountHandler(engine: AgentLookupDeps): Promise<{ account: string }> {
  return { account: await unlockedAccount(engine) };
}

function normalName(value: string): string {
  return value.normalize("NFKC").trim().replace(/\s+/g, " ").toLowerCase();
}

export type ResolvedIdentity =
  | { ok: true; identityId: string; title: string }
  | { ok: false; reason: "no-name" | "missing" | "ambiguous"; message: string };

/** Finds the one identity an agent names by its exact title. */
export async function agentResolveIdentityHandler(
  engine: AgentLookupDeps,
  payload: unknown,
): Promise<ResolvedIdentity> {
  await unlockedAccount(engine);
  const name = normalName(text(payloadObject(payload).name));
  if (name === "")
    return {
      ok: false,
      reason: "no-name",
      message:
        'Say which identity to use, by its name in Obelin (for example "Work"). Ask the user if you don\'t know it.',
    };
  const found = (await liveItems(engine)).filter(
    (item) => item.overview.category === "identity" && normalName(item.overview.title) === name,
  );
  const [only] = found;
  if (found.length === 1 && only !== undefined)
    return { ok: true, identityId: only.id, title: only.overview.title };
  return found.length === 0
    ? {
        ok: false,
        reason: "missing",
        message: "No identity in Obelin has exactly that name. Ask the user which identity to use.",
      }
    : {
        ok: false,
        reason: "ambiguous",
        message:
          "More than one identity in Obelin has that name. Ask the user to rename one or pick another.",
      };
}
