import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import { randomUuid } from "../crypto/primitives";
import type { DecryptedItem } from "../records/types";
import { FileStore } from "../store/file-store";
import type { LocalValues } from "../store/keys";
import { MemoryStore } from "../store/kv-store";
import type { AttachmentDeps, AttachmentSave } from "./attachment-deps";
import { AttachmentStore } from "./attachment-store";
import { cleanMime, cleanName } from "./clean";

const VAULT = "11111111-1111-4111-8111-111111111111";
const OTHER_VAULT = "22222222-2222-4222-8222-222222222222";

type Answer = number | "offline";

/** A store over in-memory items and a scripted server: each request takes the next answer. */
function harness(options: { server?: string | null; answers?: Answer[] } = {}) {
  const items = new Map<string, DecryptedItem>();
  const requests: { method: string; url: string; auth: string; type: string | null }[] = [];
  const answers = [...(options.answers ?? [])];
  let tokens = 0;
  let online = true;
  const fetchImpl: typeof fetch = (input, init) => {
    const headers = init?.headers as Record<string, string>;
    requests.push({
      method: init?.method ?? "GET",
      url: input instanceof Request ? input.url : input.toString(),
      auth: headers.authorization ?? "",
      type: headers["content-type"] ?? null,
    });
    const answer = answers.shift() ?? 200;
    if (answer === "offline") return Promise.reject(new TypeError("fetch failed"));
    return Promise.resolve(
      new Response(answer === 200 && init?.method === "GET" ? served : null, { status: answer }),
    );
  };
  let served: Uint8Array<ArrayBuffer> | null = null;
  const saveItem = (draft: AttachmentSave): Promise<DecryptedItem> => {
    const id = draft.id ?? randomUuid();
    const item: DecryptedItem = {
      id,
      vaultId: draft.vaultId,
      version: 0,
      overview: draft.overview,
      details: draft.details,
      trashed: false,
      pending: true,
      updatedAt: "",
    };
    items.set(id, item);
    return Promise.resolve(item);
  };
  const deps: AttachmentDeps = {
    local: new MemoryStore<LocalValues>(),
    files: new FileStore(new IDBFactory()),
    serverUrl: () =>
      Promise.resolve(options.server === undefined ? "http://server.test" : options.server),
    ensureToken: () => Promise.resolve(`token-${String(tokens)}`),
    resetToken: () => {
      tokens += 1;
      return Promise.resolve();
    },
    setOnline: (value) => {
      online = value;
    },
    fetch: fetchImpl,
    now: () => Date.UTC(2026, 0, 2),
    item: (id) => Promise.resolve(items.get(id) ?? null),
    exists: (id) => Promise.resolve(items.has(id)),
    saveItem,
  };
  const store = new AttachmentStore(deps);
  return {
    store,
    deps,
    items,
    requests,
    answers,
    isOnline: () => online,
    serve: (bytes: Uint8Array<ArrayBuffer> | null) => {
      served = bytes;
    },
    newItem: async (vaultId = VAULT) =>
      (
        await saveItem({
          vaultId,
          overview: { category: "note", title: "Doc" },
          details: { fields: {} },
        })
      ).id,
    queue: async () => (await deps.local.get("files-queue")) ?? [],
  };
}

const bytes = (n: number, fill = 7) => new Uint8Array(n).fill(fill);

describe("attachment names and media types", () => {
  it.each([
    ["a/b\\c\u0000d\u001fe\u007f.txt", "a_b_c_d_e_.txt"],
    ["   ", "file"],
    ["  report.pdf  ", "report.pdf"],
    ["x".repeat(300), "x".repeat(255)],
  ])("name %j becomes %j", (raw, clean) => {
    expect(cleanName(raw)).toBe(clean);
  });

  it.each([
    [" Image/PNG ", "image/png"],
    ["application/vnd.ms-excel", "application/vnd.ms-excel"],
    ["text/plain; charset=utf-8", "application/octet-stream"],
    ["nonsense", "application/octet-stream"],
    ["a/" + "b".repeat(126), "application/octet-stream"],
  ])("media type %j becomes %j", (raw, clean) => {
    expect(cleanMime(raw)).toBe(clean);
  });
});

describe("adding, opening and removing", () => {
  it("accepts exactly 25 MiB and refuses one byte more before storing anything", async () => {
    const h = harness({ server: null });
    const id = await h.newItem();
    await expect(h.store.add(id, bytes(26214401), "big/one.bin", "x")).rejects.toThrow(
      '"big_one.bin" is too big. Attachments can be up to 25 MB.',
    );
    expect(await h.deps.local.get("files-index")).toBeUndefined();
    const record = await h.store.add(id, bytes(26214400), "ok.bin", "application/octet-stream");
    expect(record.size).toBe(26214400);
    expect((await h.store.get(id, record.id)).length).toBe(26214400);
  });

  it("keeps two concurrent adds to one item and stops at 50", async () => {
    const h = harness({ server: null });
    const id = await h.newItem();
    await Promise.all(
      Array.from({ length: 50 }, (_, i) =>
        h.store.add(id, bytes(3, i), `f${String(i)}`, "text/plain"),
      ),
    );
    expect(h.items.get(id)?.details.attachments).toHaveLength(50);
    await expect(h.store.add(id, bytes(1), "one more", "text/plain")).rejects.toThrow(
      "An item can have up to 50 attachments",
    );
  });

  it("refuses items that are missing or in the Trash", async () => {
    const h = harness({ server: null });
    await expect(h.store.add(randomUuid(), bytes(1), "a", "b/c")).rejects.toThrow(
      "That item isn't in your vault",
    );
    const id = await h.newItem();
    const item = h.items.get(id);
    if (item) item.trashed = true;
    await expect(h.store.add(id, bytes(1), "a", "b/c")).rejects.toThrow(
      "That item isn't in your vault",
    );
  });

  it("adds an imported source file once", async () => {
    const h = harness({ server: null });
    const id = await h.newItem();
    const source = { kind: "1password", id: "a/b/c/doc", sha256: "00" };
    const first = await h.store.add(id, bytes(5), "doc.png", "application/octet-stream", source);
    const second = await h.store.add(id, bytes(5), "doc.png", "application/octet-stream", source);
    expect(second.id).toBe(first.id);
    expect(h.items.get(id)?.details.attachments).toHaveLength(1);
  });

  it("fails the integrity check when stored bytes were altered", async () => {
    const h = harness({ server: null });
    const id = await h.newItem();
    const record = await h.store.add(id, bytes(64), "a.bin", "application/octet-stream");
    const sealed = fromBase64Url((await h.deps.files?.get<string>("file:" + record.id)) ?? "");
    sealed[20] = (sealed[20] ?? 0) ^ 1;
    await h.deps.files?.set("file:" + record.id, toBase64Url(sealed));
    await expect(h.store.get(id, record.id)).rejects.toThrow(
      "This file failed its integrity check",
    );
  });

  it("a failed save drops the sealed file and its queued upload", async () => {
    const h = harness();
    const id = await h.newItem();
    h.deps.saveItem = () => Promise.reject(new Error("You can view this vault but not change it"));
    await expect(h.store.add(id, bytes(4), "a", "b/c")).rejects.toThrow(
      "You can view this vault but not change it",
    );
    expect(await h.queue()).toEqual([]);
    expect(await h.deps.local.get("files-index")).toEqual({});
  });

  it("a local-only account never queues and can't fetch what it doesn't hold", async () => {
    const h = harness({ server: null });
    const id = await h.newItem();
    const record = await h.store.add(id, bytes(4), "a", "b/c");
    expect(await h.queue()).toEqual([]);
    await h.store.remove(id, record.id);
    expect(await h.queue()).toEqual([]);
    await expect(h.store.get(id, record.id)).rejects.toThrow("That attachment isn't on this item");
    const again = await h.store.add(id, bytes(4), "a", "b/c");
    await h.deps.files?.remove("file:" + again.id);
    await expect(h.store.get(id, again.id)).rejects.toThrow(
      "This file isn't stored on this device",
    );
  });

  it("removing queues a deletion in place of the upload", async () => {
    const h = harness();
    const id = await h.newItem();
    const record = await h.store.add(id, bytes(4), "a", "b/c");
    expect(await h.store.pendingUploads()).toEqual([record.id]);
    await h.store.remove(id, record.id);
    expect(await h.queue()).toEqual([
      { kind: "delete", id: record.id, vaultId: VAULT, itemId: id },
    ]);
    expect(h.items.get(id)?.details.attachments).toEqual([]);
  });

  it("moving to another vault re-seals every file under new ids and keys", async () => {
    const h = harness({ server: null });
    const id = await h.newItem();
    const record = await h.store.add(id, bytes(10, 3), "a.txt", "text/plain");
    const item = h.items.get(id);
    if (item === undefined) throw new Error("no item");
    const { overview, details } = item;
    const prepared = await h.store.prepareSave({
      id,
      vaultId: OTHER_VAULT,
      overview,
      details: { fields: details.fields },
    });
    const moved = prepared.draft.details.attachments?.[0];
    expect(prepared.movedId).toBeDefined();
    expect(moved).toMatchObject({ name: "a.txt", mime: "text/plain", size: 10 });
    expect(moved?.id).not.toBe(record.id);
    expect(moved?.key).not.toBe(record.key);
    await h.deps.saveItem({ ...prepared.draft, id: prepared.movedId ?? "" });
    expect(await h.store.get(prepared.movedId ?? "", moved?.id ?? "")).toEqual(bytes(10, 3));
  });
});

describe("downloads", () => {
  it("fetches a file it doesn't hold, checks it and keeps it", async () => {
    const h = harness();
    const id = await h.newItem();
    const record = await h.store.add(id, bytes(9, 1), "a", "b/c");
    const sealed = fromBase64Url((await h.deps.files?.get<string>("file:" + record.id)) ?? "");
    await h.deps.files?.remove("file:" + record.id);
    h.serve(sealed);
    expect(await h.store.get(id, record.id)).toEqual(bytes(9, 1));
    expect(await h.deps.files?.get("file:" + record.id)).toBe(toBase64Url(sealed));
  });

  it.each<[Answer, string]>([
    ["offline", "You're offline. Connect to download this file."],
    [404, "This file hasn't finished uploading from the device that added it. Try again later."],
    [403, "Couldn't download the file (HTTP 403)"],
    [200, "This file failed its integrity check"],
  ])("answer %s gives %j", async (answer, message) => {
    const h = harness();
    const id = await h.newItem();
    const record = await h.store.add(id, bytes(9), "a", "b/c");
    await h.deps.files?.remove("file:" + record.id);
    h.serve(bytes(40));
    h.answers.push(answer);
    await expect(h.store.get(id, record.id)).rejects.toThrow(message);
  });
});

describe("the transfer queue", () => {
  async function queued(answers: Answer[], purge = false) {
    const h = harness({ answers });
    const id = await h.newItem();
    const record = await h.store.add(id, bytes(4), "a", "b/c");
    if (purge) h.items.delete(id);
    return { h, record };
  }

  it.each<[string, Answer, boolean, string | null, boolean]>([
    ["200 finishes", 200, false, null, false],
    ["201 finishes", 201, false, null, false],
    ["404 for a purged item drops it", 404, true, null, false],
    ["404 while the item exists keeps it", 404, false, null, true],
    [
      "507 reports full storage",
      507,
      false,
      "Your attachment storage on the server is full. Remove some files to upload new ones.",
      true,
    ],
    [
      "500 will retry",
      500,
      false,
      "Couldn't upload an attachment (HTTP 500). It will retry.",
      true,
    ],
    [
      "408 will retry",
      408,
      false,
      "Couldn't upload an attachment (HTTP 408). It will retry.",
      true,
    ],
    [
      "429 will retry",
      429,
      false,
      "Couldn't upload an attachment (HTTP 429). It will retry.",
      true,
    ],
    ["400 drops it", 400, false, null, false],
    ["offline ends quietly", "offline", false, null, true],
  ])("upload: %s", async (_name, answer, purge, error, stays) => {
    const { h, record } = await queued([answer], purge);
    if (error === null) await h.store.flush();
    else await expect(h.store.flush()).rejects.toThrow(error);
    expect((await h.store.pendingUploads()).includes(record.id)).toBe(stays);
    expect(h.isOnline()).toBe(answer !== "offline");
  });

  it("sends the sealed bytes as an octet stream with the file's place and hash", async () => {
    const { h, record } = await queued([200]);
    await h.store.flush();
    const put = h.requests[0];
    expect(put?.method).toBe("PUT");
    expect(put?.type).toBe("application/octet-stream");
    const url = new URL(put?.url ?? "");
    expect(url.pathname).toBe("/v1/files/" + record.id);
    expect(url.searchParams.get("sha256")).toBe(record.sha256);
    expect(url.searchParams.get("vaultId")).toBe(VAULT);
  });

  it("reports each transfer of a flush", async () => {
    const h = harness({ answers: [200, 201] });
    const id = await h.newItem();
    await h.store.add(id, bytes(1), "a", "b/c");
    await h.store.add(id, bytes(2), "b", "b/c");
    const seen: string[] = [];
    h.store.onTransfer = (p) => seen.push(`${String(p.done)}/${String(p.total)}`);
    await h.store.flush();
    expect(seen).toEqual(["0/2", "1/2", "2/2"]);
  });

  it("a 401 signs in again and retries once", async () => {
    const { h } = await queued([401, 200]);
    await h.store.flush();
    expect(h.requests.map((r) => r.auth)).toEqual(["Bearer token-0", "Bearer token-1"]);
    expect(await h.store.pendingUploads()).toEqual([]);
  });

  it("a kept job goes to the back and the flush stops", async () => {
    const h = harness({ answers: [404] });
    const first = await h.newItem();
    const a = await h.store.add(first, bytes(1), "a", "b/c");
    const b = await h.store.add(first, bytes(2), "b", "b/c");
    await h.store.flush();
    expect(h.requests).toHaveLength(1);
    expect(await h.store.pendingUploads()).toEqual([b.id, a.id]);
  });

  it.each<[Answer, string | null]>([
    [200, null],
    [404, null],
    [503, "Couldn't delete an attachment (HTTP 503). It will retry."],
  ])("delete answered %s", async (answer, error) => {
    const h = harness({ answers: [200, answer] });
    const id = await h.newItem();
    const record = await h.store.add(id, bytes(1), "a", "b/c");
    await h.store.flush();
    await h.store.remove(id, record.id);
    if (error === null) await h.store.flush();
    else await expect(h.store.flush()).rejects.toThrow(error);
    expect((await h.queue()).length).toBe(error === null ? 0 : 1);
  });

  it("forgetting an item drops its files and uploads but keeps deletions", async () => {
    const h = harness();
    const id = await h.newItem();
    const kept = await h.store.add(id, bytes(1), "a", "b/c");
    const removed = await h.store.add(id, bytes(1), "b", "b/c");
    await h.store.remove(id, removed.id);
    await h.store.forgetItems([id]);
    expect(await h.queue()).toEqual([
      { kind: "delete", id: removed.id, vaultId: VAULT, itemId: id },
    ]);
    expect(await h.deps.files?.get("file:" + kept.id)).toBeUndefined();
    await h.store.clear();
    expect(await h.deps.local.get("files-queue")).toBeUndefined();
  });
});
