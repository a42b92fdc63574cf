import { describe, expect, it } from "vitest";
import type { OutboxEntry } from "../store/records";
import { mergeOutboxEntry, type NewOutboxEntry } from "./outbox";

const entry = (
  kind: OutboxEntry["kind"],
  baseVersion: number,
  content?: string,
): NewOutboxEntry => ({
  kind,
  itemId: "i",
  vaultId: "v",
  baseVersion,
  ...(content === undefined ? {} : { encOverview: content, encDetails: content }),
});

describe("mergeOutboxEntry", () => {
  it.each<[string, NewOutboxEntry[], Partial<OutboxEntry>]>([
    [
      "a create edited twice stays one create with the newest content",
      [entry("create", 0, "a"), entry("update", 0, "b"), entry("update", 0, "c")],
      { kind: "create", encOverview: "c", rev: 2 },
    ],
    [
      "a create then trashed becomes the trash",
      [entry("create", 0, "a"), entry("trash", 0)],
      { kind: "trash", rev: 1 },
    ],
    [
      "later changes keep the first base version",
      [entry("update", 4, "a"), entry("update", 5, "b"), entry("trash", 6)],
      { kind: "trash", baseVersion: 4, rev: 2 },
    ],
  ])("%s", (_name, entries, expected) => {
    const outbox: OutboxEntry[] = [];
    for (const e of entries) mergeOutboxEntry(outbox, e);
    expect(outbox).toHaveLength(1);
    expect(outbox[0]).toMatchObject(expected);
  });
});
