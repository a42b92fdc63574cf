import { describe, expect, it } from "vitest";
import { defaultVault } from "./default-vault";
import type { ItemRow, VaultRow, VaultSummary } from "./types";
import { countLiveItems, summarizeVault, type VaultSummaryInput } from "./vault-summary";
import { testVault } from "../testing/vault-summaries";

const row: VaultRow = { id: "v1", encName: "", encVaultKey: "", role: "manager" };
const input: VaultSummaryInput = {
  row,
  name: "Home",
  members: ["me"],
  ownEntry: "me",
  itemCount: 2,
  trust: undefined,
};

describe("summarizeVault", () => {
  it.each<[string, Partial<VaultSummaryInput>, Partial<VaultSummary>]>([
    ["an unopened name", { name: null }, { name: "Vault" }],
    [
      "no trust record: owned from the row, true when absent",
      {},
      { owned: true, ownerVerified: false, primary: false },
    ],
    ["no trust record, row says not owned", { row: { ...row, owned: false } }, { owned: false }],
    [
      "a created origin overrides the row",
      { row: { ...row, owned: false }, trust: { origin: "created", primary: true } },
      { owned: true, ownerVerified: true, primary: true },
    ],
    [
      "a joined origin",
      { row: { ...row, owned: true }, trust: { origin: "joined" } },
      { owned: false, ownerVerified: true },
    ],
    ["another member", { members: ["me", "you"] }, { shared: true }],
    ["only the own entry", { members: ["me"] }, { shared: false }],
    ["the row saying shared", { row: { ...row, shared: true }, members: [] }, { shared: true }],
    ["travel safety", { row: { ...row, travelSafe: true } }, { travelSafe: true }],
  ])("with %s", (_name, change, expected) => {
    expect(summarizeVault({ ...input, ...change })).toMatchObject(expected);
  });

  it("counts items that are not in the Trash", () => {
    const item = (vaultId: string, deletedAt: string | null) => ({ vaultId, deletedAt }) as ItemRow;
    expect(
      countLiveItems([item("v1", null), item("v1", "t"), item("v2", null), item("v1", null)], "v1"),
    ).toBe(2);
  });
});

const vault = testVault;

describe("defaultVault", () => {
  it.each<[string, VaultSummary[], string | null]>([
    ["nothing", [], null],
    [
      "only a viewer's vault and one not owned",
      [vault("a", { role: "viewer" }), vault("b", { owned: false })],
      null,
    ],
    [
      "verified: the primary unshared one",
      [vault("a", { ownerVerified: true }), vault("b", { ownerVerified: true, primary: true })],
      "b",
    ],
    [
      "verified: a shared primary loses to an unshared one",
      [
        vault("a", { ownerVerified: true, primary: true, shared: true }),
        vault("b", { ownerVerified: true }),
      ],
      "b",
    ],
    [
      "verified: all shared, the first",
      [
        vault("a", { ownerVerified: true, shared: true }),
        vault("b", { ownerVerified: true, shared: true }),
      ],
      "a",
    ],
    [
      "verified ones win over unverified",
      [vault("a"), vault("b", { ownerVerified: true, shared: true })],
      "b",
    ],
    [
      "none verified: the first unshared",
      [vault("a", { shared: true }), vault("b"), vault("c")],
      "b",
    ],
    [
      "none verified, all shared: the first",
      [vault("a", { shared: true }), vault("b", { shared: true })],
      "a",
    ],
    ["an editor's vault counts", [vault("a", { role: "editor" })], "a"],
  ])("picks from %s", (_name, vaults, expected) => {
    expect(defaultVault(vaults)?.id ?? null).toBe(expected);
  });
});
