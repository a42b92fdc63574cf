import { saveItem } from "../items/item-ops";
import { agentNoteKind } from "./agent-context";
import { unlockedAccount } from "./agent-identity";
import { committed, type AgentWriteDeps, type SessionCommit } from "./agent-session-ops";
import { savedOriginAllowed, sessionSites } from "./agent-sites";
import { cleanText, payloadObject } from "./agent-text";
import { liveItems, text, webAddresses } from "./lookup";
import { noteProblem } from "./note-secrets";
import { urlMatches } from "./url-match";

const CHANGED =
  "The item changed since you read it (or Obelin was locked). Read the account context again.";

/** Saves an agent's account-context note on an item the session covers, if nobody changed it since. */
export async function agentWriteNoteHandler(
  engine: AgentWriteDeps,
  session: SessionCommit,
  payload: unknown,
): Promise<{ account: string; version: string; title: string }> {
  const p = payloadObject(payload);
  const account = await unlockedAccount(engine);
  const sites = sessionSites(p.sites);
  const item = (await liveItems(engine)).find((i) => i.id === p.itemId);
  if (item === undefined || !agentNoteKind(item))
    throw new Error("That item isn't one an agent can add notes to");
  // Matched the way fills match, so a login saved for www.shop.example is covered by a
  // session for shop.example, as account context lists it.
  const covered = webAddresses(item).some((address) =>
    sites === "all-https"
      ? savedOriginAllowed(sites, address) !== null
      : sites.some((origin) => urlMatches(address, origin)),
  );
  if (!covered) throw new Error("That item isn't saved for a website this session allows");
  if (p.version !== item.updatedAt)
    throw new Error("The item changed since you read it. Read the account context again.");
  const problem = noteProblem(item, p.text);
  if (problem !== null) throw new Error(problem);
  const client = cleanText(p.client, 80).trim();
  const audit = JSON.stringify({
    by: `AI agent (${client === "" ? "an agent" : client})`,
    at: new Date(engine.now()).toISOString(),
  });
  const saved = await committed(session, p.opId, account, async () => {
    try {
      return await saveItem(
        engine,
        {
          id: item.id,
          vaultId: item.vaultId,
          overview: item.overview,
          details: {
            ...item.details,
            fields: {
              ...item.details.fields,
              automationNotes: text(p.text),
              _automationNotesAudit: audit,
            },
          },
        },
        item.updatedAt,
      );
    } catch (e) {
      throw new Error(CHANGED, { cause: e });
    }
  });
  return { account, version: saved.updatedAt, title: saved.overview.title };
}
