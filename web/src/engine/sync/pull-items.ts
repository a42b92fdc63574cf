import { removeEntry } from "../store/records";
import type { Stores, Exclusive, Server, Decrypted, AttachmentFiles } from "../core/capabilities";
import { isUuid } from "../core/vault-keys";
import { outboxEntryFor } from "./outbox";
import { serverRow } from "./server-rows";
import { persist, readStaged } from "./staging";

/** What these operations use of the engine. */
export type PullItemsDeps = Stores & Exclusive & Server & Decrypted & AttachmentFiles;

const MAX_CURSOR = 2 ** 53;

/** One page of the change feed; answers whether another page should follow. */
export async function pullPage(
  engine: PullItemsDeps,
  serverUrl: string,
  token: string,
): Promise<boolean> {
  const cursor = (await engine.loadCache()).cursor;
  const answer = await engine.http({ serverUrl, path: `/v1/items?since=${cursor}`, token });
  const items = Array.isArray(answer.items) ? (answer.items as unknown[]) : [];
  const dropped: string[] = [];
  await engine.exclusive(async () => {
    const staged = await readStaged(engine);
    for (const value of items) {
      const row = serverRow(value);
      if (row === null || !isUuid(row.id) || !isUuid(row.vaultId)) continue;
      const local = staged.cache.items[row.id];
      if (row.encOverview === "") {
        removeEntry(staged.cache.items, row.id);
        engine.decrypted.delete(row.id);
        dropped.push(row.id);
      } else if (outboxEntryFor(staged.outbox, row.id) !== undefined) {
        if (local !== undefined) local.seq = row.seq;
      } else {
        staged.cache.items[row.id] = row;
      }
    }
    const next = answer.nextCursor;
    if (typeof next === "number" && Number.isInteger(next) && next < MAX_CURSOR)
      staged.cache.cursor = Math.max(staged.cache.cursor, next);
    await persist(engine, staged);
  });
  engine.dropAttachmentFiles(dropped);
  return answer.more === true && items.length > 0;
}

export async function pullItems(
  engine: PullItemsDeps,
  serverUrl: string,
  token: string,
): Promise<void> {
  while (await pullPage(engine, serverUrl, token)) {
    // next page
  }
}
