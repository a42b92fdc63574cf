// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Engine } from "../../engine/engine";
import { saveItem, trashItem } from "../../engine/items/item-ops";
import { defaultVault } from "../../engine/items/vault-ops";
import { createAccount } from "../../engine/session/create-account";
import { MemoryStorageArea } from "../../engine/store/persistent-area";
import { fastKeyOps } from "../../engine/testing/fast-kdf";
import { NoticesProvider } from "../feedback/notices";
import { VaultProvider } from "../vault/vault-context";
import { HealthView } from "./HealthView";

interface Row {
  title: string;
  password: string;
  url: string;
  trashed?: boolean;
}

async function engineWith(rows: readonly Row[]) {
  const fetch = vi.fn(() => Promise.reject(new Error("no network in this test")));
  const engine = new Engine({
    storage: new MemoryStorageArea(),
    keyOps: fastKeyOps,
    health: { rangeOrigin: "https://range.invalid", catalogueOrigin: "https://catalogue.invalid" },
    fetch,
  });
  await createAccount(engine, {
    serverUrl: null,
    email: "ann@example.com",
    password: "pw pw pw pw",
  });
  const vault = await defaultVault(engine);
  if (vault === null) throw new Error("no vault");
  const ids = new Map<string, string>();
  for (const row of rows) {
    const item = await saveItem(engine, {
      vaultId: vault.id,
      overview: { category: "login", title: row.title, urls: [row.url] },
      details: { fields: { username: "ann", password: row.password } },
    });
    if (row.trashed === true) await trashItem(engine, item.id);
    ids.set(row.title, item.id);
  }
  return { engine, ids, fetch };
}

function count(kind: string): string {
  const list = screen.getByRole("list", { name: "Issues by kind" });
  const entry = within(list).getByText(kind).closest("li");
  return entry?.querySelector(".health-count")?.textContent ?? "";
}

afterEach(() => {
  cleanup();
});

const SHARED = "plum-orbit-lantern-97";

describe("vault health view", () => {
  it.each([
    {
      name: "an empty vault",
      rows: [],
      score: "100",
      band: "good",
      counts: { "Weak passwords": "0", "Reused passwords": "0" },
    },
    {
      name: "weak, reused, http and a site offering codes",
      rows: [
        { title: "Weak", password: "abc", url: "https://weak.example" },
        { title: "Shop", password: SHARED, url: "https://shop.example" },
        { title: "Forum", password: SHARED, url: "https://forum.example" },
        { title: "Plain", password: "ivory-canyon-marble-42", url: "http://plain.example" },
        { title: "Code", password: "saffron-harbor-violet-18", url: "https://github.com" },
        { title: "Fine", password: "copper-meadow-tundra-63", url: "https://fine.example" },
        { title: "Gone", password: "abc", url: "https://gone.example", trashed: true },
      ],
      // 6 live items; four weigh 1 and the one-time-code site 0.2: 100 × (1 - 4.2 / 6) = 30
      score: "30",
      band: "poor",
      counts: {
        "Weak passwords": "1",
        "Reused passwords": "2",
        "Unsecured websites": "1",
        "Two-factor available": "1",
        "Exposed passwords": "0",
        "Breached sites": "0",
      },
    },
    {
      name: "only a site offering codes among nine fine items",
      rows: [
        { title: "Code", password: "saffron-harbor-violet-18", url: "https://github.com" },
        ...Array.from({ length: 9 }, (_, i) => ({
          title: `Fine ${i}`,
          password: `copper-meadow-tundra-${i}-x`,
          url: `https://fine${i}.example`,
        })),
      ],
      // 100 × (1 - 0.2 / 10) = 98
      score: "98",
      band: "good",
      counts: { "Two-factor available": "1", "Weak passwords": "0" },
    },
  ])("scores $name", async ({ rows, score, band, counts }) => {
    const { engine, fetch } = await engineWith(rows);
    render(
      <NoticesProvider>
        <VaultProvider engine={engine}>
          <HealthView onEdit={() => undefined} />
        </VaultProvider>
      </NoticesProvider>,
    );
    const number = await screen.findByLabelText(`Score ${score} out of 100`);
    expect(number.closest(".health-score")?.getAttribute("data-band")).toBe(band);
    for (const [kind, n] of Object.entries(counts)) expect(count(kind)).toBe(n);
    // Both outside checks are off by default: nothing leaves the device.
    expect(screen.getAllByText("Turned off")).toHaveLength(2);
    expect(fetch).not.toHaveBeenCalled();
  });

  it("opens the editor of an issue's item", async () => {
    const { engine, ids } = await engineWith([
      { title: "Weak", password: "abc", url: "https://weak.example" },
    ]);
    const onEdit = vi.fn();
    render(
      <NoticesProvider>
        <VaultProvider engine={engine}>
          <HealthView onEdit={onEdit} />
        </VaultProvider>
      </NoticesProvider>,
    );
    const group = await screen.findByRole("region", { name: "Weak passwords" });
    fireEvent.click(within(group).getByRole("button", { name: /Weak/ }));
    await waitFor(() => {
      expect(onEdit).toHaveBeenCalledWith(ids.get("Weak"));
    });
  });
});
