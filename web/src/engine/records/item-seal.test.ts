import { describe, expect, it } from "vitest";
import { importAesKey, randomBytes } from "../crypto/primitives";
import { openItem, sealItem } from "./item-seal";
import { openItemRow } from "./open-item-row";
import type { ItemRow } from "./types";

const vaultKey = randomBytes(32);
const vaultId = "6a1f0c4e-3b2d-4e5f-8a9b-0c1d2e3f4a5b";
const otherVault = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const itemId = "0f8fad5b-d9cb-469f-a165-70867728950e";
const otherItem = "9b2d3c4e-5f60-4a1b-8c2d-3e4f5a6b7c8d";
const documents = {
  overview: { category: "login", title: "Example", urls: ["https://example.com"] },
  details: { fields: { username: "me", password: "hunter22" } },
};

function row(
  sealed: { encOverview: string; encDetails: string },
  change: Partial<ItemRow> = {},
): ItemRow {
  return {
    id: itemId,
    vaultId,
    ...sealed,
    version: 3,
    seq: 9,
    deletedAt: null,
    updatedAt: "2026-01-01T00:00:00.000Z",
    pending: false,
    ...change,
  };
}

describe("item seal", async () => {
  const sealed = await sealItem(vaultKey, vaultId, itemId, documents);

  it("round-trips both documents, with a raw key or a key object", async () => {
    expect(await openItem(vaultKey, vaultId, itemId, sealed)).toEqual(documents);
    expect(await openItem(await importAesKey(vaultKey), vaultId, itemId, sealed)).toEqual(
      documents,
    );
  });

  it.each([
    ["copied to another item", otherItem, vaultId, sealed],
    ["copied to another vault", itemId, otherVault, sealed],
    [
      "with overview and details swapped",
      itemId,
      vaultId,
      { encOverview: sealed.encDetails, encDetails: sealed.encOverview },
    ],
  ])("does not open when %s", async (_name, id, vault, ciphertexts) => {
    await expect(openItem(vaultKey, vault, id, ciphertexts)).rejects.toThrow("decryption failed");
  });

  it("opens a row into a normalised decrypted item", async () => {
    const item = await openItemRow(
      row(sealed, { deletedAt: "2026-01-02T00:00:00.000Z", pending: true }),
      vaultKey,
    );
    expect(item).toEqual({
      id: itemId,
      vaultId,
      version: 3,
      overview: documents.overview,
      details: documents.details,
      trashed: true,
      pending: true,
      updatedAt: "2026-01-01T00:00:00.000Z",
    });
  });

  it("leaves out a row whose ciphertext came from another item, or that was purged", async () => {
    const copied = await sealItem(vaultKey, vaultId, otherItem, documents);
    expect(await openItemRow(row(copied), vaultKey)).toBeNull();
    expect(await openItemRow(row({ encOverview: "", encDetails: "" }), vaultKey)).toBeNull();
  });
});
