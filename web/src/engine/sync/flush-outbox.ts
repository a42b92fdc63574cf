import { ApiError, UNSAFE_SERVER_STATUS } from "../api/api-error";
import { isApiStatus } from "../api/http";
import type { Stores, Exclusive, Clock, Server, Decrypted } from "../core/capabilities";
import { VaultKeyRing } from "../core/vault-keys";
import { decryptRow } from "../items/decrypt-row";
import { vaultCryptoKey } from "../items/vault-access";
import type { ItemRow } from "../records/types";
import { type OutboxEntry, removeEntry } from "../store/records";
import { mergeOutboxEntry } from "./outbox";
import { rowFor, serverRow } from "./server-rows";
import { persist, readStaged, stageCreate, type Staged } from "./staging";

/** What these operations use of the engine. */
export type FlushOutboxDeps = Stores & Exclusive & Clock & Server & Decrypted;

export const KEY_ROTATED = "vault key rotated";
const CONFLICT_SUFFIX = " (conflict copy)";

type Outcome =
  | { kind: "accepted"; row: ItemRow }
  | { kind: "rejected" }
  | { kind: "conflict"; server: ItemRow | null };

async function send(
  engine: FlushOutboxDeps,
  serverUrl: string,
  token: string,
  entry: OutboxEntry,
  kv: number | undefined,
): Promise<ItemRow> {
  const path = `/v1/items/${entry.itemId}`;
  const call = (p: string, method: string, body: unknown) =>
    engine.http({ serverUrl, path: p, method, body, token });
  switch (entry.kind) {
    case "create": {
      const answer = await call("/v1/items", "POST", {
        id: entry.itemId,
        clientId: entry.itemId,
        vaultId: entry.vaultId,
        encOverview: entry.encOverview,
        encDetails: entry.encDetails,
        vaultKeyVersion: kv,
      });
      if (answer.id !== entry.itemId)
        throw new ApiError(UNSAFE_SERVER_STATUS, "The server assigned an unexpected item id");
      const version = typeof answer.version === "number" ? answer.version : 0;
      const seq = typeof answer.seq === "number" ? answer.seq : 0;
      return {
        id: entry.itemId,
        vaultId: entry.vaultId,
        encOverview: entry.encOverview ?? "",
        encDetails: entry.encDetails ?? "",
        version,
        seq,
        deletedAt: null,
        updatedAt: new Date(engine.now()).toISOString(),
        pending: false,
      };
    }
    case "update":
      return rowFor(
        await call(path, "PUT", {
          expectedVersion: entry.baseVersion,
          encOverview: entry.encOverview,
          encDetails: entry.encDetails,
          vaultKeyVersion: kv,
        }),
        entry.itemId,
        entry.vaultId,
      );
    case "trash":
      return rowFor(
        await call(path, "DELETE", { expectedVersion: entry.baseVersion }),
        entry.itemId,
        entry.vaultId,
      );
    case "purge":
      return rowFor(
        await call(path, "DELETE", { expectedVersion: entry.baseVersion, purge: true }),
        entry.itemId,
        entry.vaultId,
      );
  }
}

function applyAccepted(
  engine: FlushOutboxDeps,
  staged: Staged,
  sent: OutboxEntry,
  result: ItemRow,
): void {
  const { cache, outbox } = staged;
  const index = outbox.findIndex((e) => e.itemId === sent.itemId);
  const current = outbox[index];
  const row = cache.items[sent.itemId];
  if (current?.rev === sent.rev) {
    outbox.splice(index, 1);
    if (result.encOverview === "") {
      removeEntry(cache.items, sent.itemId);
      engine.decrypted.delete(sent.itemId);
    } else cache.items[sent.itemId] = { ...result, pending: false };
  } else if (current !== undefined) {
    // Changed while in flight: the newer local content goes next, against the version just made.
    outbox[index] = {
      ...current,
      kind: current.kind === "create" ? "update" : current.kind,
      baseVersion: result.version,
    };
    if (row !== undefined) {
      row.version = result.version;
      row.seq = result.seq;
    }
  } else if (row !== undefined) {
    cache.items[sent.itemId] = { ...result, pending: false };
  } else if (result.encOverview !== "") {
    // Deleted here while its create was in flight: trash what the server now holds.
    const now = new Date(engine.now()).toISOString();
    cache.items[sent.itemId] = { ...result, deletedAt: now, updatedAt: now, pending: true };
    mergeOutboxEntry(outbox, {
      kind: "trash",
      itemId: sent.itemId,
      vaultId: sent.vaultId,
      baseVersion: result.version,
    });
  }
}

function applyRejected(staged: Staged, sent: OutboxEntry): void {
  const index = staged.outbox.findIndex((e) => e.itemId === sent.itemId);
  if (index >= 0) staged.outbox.splice(index, 1);
  const row = staged.cache.items[sent.itemId];
  if (row === undefined) return;
  if (sent.kind === "create") removeEntry(staged.cache.items, sent.itemId);
  else row.pending = false;
}

/** A lost update survives as a separate item; the server's copy becomes the item. */
async function applyConflict(
  engine: FlushOutboxDeps,
  staged: Staged,
  sent: OutboxEntry,
  server: ItemRow | null,
): Promise<void> {
  const index = staged.outbox.findIndex((e) => e.itemId === sent.itemId);
  if (index >= 0) staged.outbox.splice(index, 1);
  const row = staged.cache.items[sent.itemId];
  if (sent.kind === "update" && row !== undefined) {
    const session = await engine.session.get("unlocked");
    const local =
      session === undefined
        ? null
        : await decryptRow(engine, row, new VaultKeyRing(session), false);
    if (session !== undefined && local !== null) {
      const overview = { ...local.overview, title: local.overview.title + CONFLICT_SUFFIX };
      const now = new Date(engine.now()).toISOString();
      await stageCreate(
        staged,
        await vaultCryptoKey(session, row.vaultId),
        row.vaultId,
        { overview, details: local.details },
        now,
      );
      const meta = await engine.loadMeta();
      await engine.local.set("meta", { ...meta, conflicts: meta.conflicts + 1 });
    }
  }
  engine.decrypted.delete(sent.itemId);
  if (server !== null && server.encOverview !== "") {
    staged.cache.items[sent.itemId] = { ...server, pending: false };
  } else if (row !== undefined) {
    row.pending = false;
    staged.cache.cursor = Math.min(staged.cache.cursor, Math.max(0, row.seq - 1));
  }
}

/** A 409 whose server copy is exactly what was sent: the change arrived before (a resend after a crash). */
function alreadyApplied(entry: OutboxEntry, server: ItemRow | null): boolean {
  return (
    server !== null &&
    entry.kind === "update" &&
    server.encOverview === entry.encOverview &&
    server.encDetails === entry.encDetails
  );
}

const WRITE_EVERY_MS = 1000;

/**
 * Sends the outbox; answers the vaults whose entries wait for a rotated key. Outcomes are
 * written to storage about once a second rather than per item: rewriting the whole cache per
 * item made large uploads quadratic. A crash in between only means a resend, which the server
 * answers with the same row (create) or a 409 carrying the sent content (update).
 */
export async function flushOutbox(
  engine: FlushOutboxDeps,
  serverUrl: string,
  token: string,
): Promise<Set<string>> {
  try {
    return await flushEntries(engine, serverUrl, token);
  } finally {
    await engine.exclusive(() => engine.local.flush());
  }
}

async function flushEntries(
  engine: FlushOutboxDeps,
  serverUrl: string,
  token: string,
): Promise<Set<string>> {
  const skipped = new Set<string>();
  let lastWrite = Date.now();
  for (;;) {
    const entry = (await engine.loadOutbox()).find((e) => !skipped.has(e.vaultId));
    if (entry === undefined) return skipped;
    const kv = (await engine.loadCache()).vaults.find(
      (v) => v.id === entry.vaultId,
    )?.memberKeyVersion;
    let outcome: Outcome;
    try {
      outcome = { kind: "accepted", row: await send(engine, serverUrl, token, entry, kv) };
    } catch (e) {
      if (isApiStatus(e, 409) && e.body.error === KEY_ROTATED) {
        skipped.add(entry.vaultId);
        continue;
      }
      if (isApiStatus(e, 409)) {
        const row = serverRow(e.body.serverItem);
        const server = row?.id === entry.itemId && row.vaultId === entry.vaultId ? row : null;
        outcome =
          server !== null && alreadyApplied(entry, server)
            ? { kind: "accepted", row: server }
            : { kind: "conflict", server };
      } else if (isApiStatus(e, 404, 403, 400)) outcome = { kind: "rejected" };
      else throw e;
    }
    await engine.exclusive(async () => {
      const staged = await readStaged(engine);
      if (outcome.kind === "accepted") applyAccepted(engine, staged, entry, outcome.row);
      else if (outcome.kind === "rejected") applyRejected(staged, entry);
      else await applyConflict(engine, staged, entry, outcome.server);
      // A conflict copy is a new item the user will see: it is written at once.
      const due = outcome.kind === "conflict" || Date.now() - lastWrite > WRITE_EVERY_MS;
      await persist(engine, staged, !due);
      if (due) {
        await engine.local.flush();
        lastWrite = Date.now();
      }
    });
  }
}
