// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Engine } from "../../engine/engine";
import { CaptureOffers, captureOfferHandler } from "../../engine/handlers/capture-offer";
import { listItems, saveItem } from "../../engine/items/item-ops";
import { defaultVault } from "../../engine/items/vault-ops";
import { createAccount } from "../../engine/session/create-account";
import { MemoryStorageArea } from "../../engine/store/persistent-area";
import { fastKeyOps } from "../../engine/testing/fast-kdf";
import { AgentRequestHost } from "../agents/AgentRequestHost";
import { AgentRequests } from "../agents/agent-requests";
import { NoticesProvider } from "../feedback/notices";
import { VaultProvider } from "../vault/vault-context";

const CODES = "abcd-1111\nbcde-2222\ncdef-3333\ndefg-4444";
let engine: Engine;
let offers: CaptureOffers;
let requests: AgentRequests;
let github: string;

function mount() {
  return render(
    <NoticesProvider>
      <VaultProvider engine={engine}>
        <AgentRequestHost
          requests={requests}
          captures={offers}
          checkApp={() => Promise.resolve({ teamId: null })}
        />
      </VaultProvider>
    </NoticesProvider>,
  );
}

async function openCapture(text: string) {
  const reply = captureOfferHandler(engine, offers, {
    text,
    app: { name: "Terminal", developer: "GNOME" },
  });
  mount();
  await screen.findByRole("heading", { name: "Save selected text" });
  // Wrapped: an async function handing back a promise would wait for the answer.
  return { reply };
}

const click = (role: string, name: string | RegExp) => {
  fireEvent.click(screen.getByRole(role, { name }));
};

beforeEach(async () => {
  engine = new Engine({ storage: new MemoryStorageArea(), keyOps: fastKeyOps });
  await createAccount(engine, {
    serverUrl: null,
    email: "ann@example.com",
    password: "pw pw pw pw",
  });
  const vault = await defaultVault(engine);
  if (vault === null) throw new Error("no vault");
  const saved = await saveItem(engine, {
    vaultId: vault.id,
    overview: { category: "login", title: "GitHub", urls: ["https://github.com"] },
    details: { fields: { username: "ann", recoveryCodes: "old-1\nold-2" } },
  });
  github = saved.id;
  offers = new CaptureOffers();
  requests = new AgentRequests();
});

afterEach(() => {
  cleanup();
});

describe("save selected text dialog", () => {
  it("comes before an agent's session request, and shows the text only masked", async () => {
    void requests.askSession({
      id: "s_req",
      client: "Claude Code",
      identityTitle: "Work",
      sites: ["https://shop.example"],
      operations: { readNotes: true },
    });
    const { reply } = await openCapture(CODES);
    expect(screen.getByText("Terminal")).toBeTruthy();
    expect(screen.getByText(/Developer: GNOME/)).toBeTruthy();
    expect(screen.getByRole<HTMLInputElement>("radio", { name: "Recovery codes" }).checked).toBe(
      true,
    );
    expect(screen.getByText("4 codes")).toBeTruthy();
    click("radio", "API or secret key");
    expect(screen.getByText("abcd••••••••••••44 (39 characters)")).toBeTruthy();
    expect(document.body.textContent).not.toContain("bcde-2222");
    expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Title" }).value).toBe(
      "Terminal API key",
    );
    click("button", "Don’t save");
    expect(await reply).toEqual({ status: "cancelled" });
    await screen.findByRole("heading", { name: "Agent session request" });
  });

  it("asks for the Replace tick before overwriting a login's codes", async () => {
    const { reply } = await openCapture(CODES);
    const save = screen.getByRole("button", { name: "Save" });
    expect(save.hasAttribute("disabled")).toBe(true);
    fireEvent.click(await screen.findByRole("radio", { name: /GitHub/ }));
    expect(screen.getByText("https://github.com · has recovery codes")).toBeTruthy();
    fireEvent.click(save);
    await screen.findByText("That item already has a value there. Tick Replace to overwrite it.");
    click("checkbox", "Replace the saved recovery codes");
    fireEvent.click(save);
    expect(await reply).toEqual({ status: "saved", title: "GitHub" });
    const item = (await listItems(engine)).find((i) => i.id === github);
    expect(item?.details.fields.recoveryCodes).toBe(CODES);
    await screen.findByText("Saved to GitHub");
    expect(screen.queryByRole("heading", { name: "Save selected text" })).toBeNull();
  });

  it("saves a key as a new API item under the typed title", async () => {
    const { reply } = await openCapture("sk_test_abcdefghijklmnop");
    const title = screen.getByRole("textbox", { name: "Title" });
    fireEvent.change(title, { target: { value: "Stripe test key" } });
    click("button", "Save");
    expect(await reply).toEqual({ status: "saved", title: "Stripe test key" });
  });

  it("answers cancelled on Escape", async () => {
    const { reply } = await openCapture("sk_test_abcdefghijklmnop");
    fireEvent.keyDown(screen.getByRole("alertdialog"), { key: "Escape" });
    expect(await reply).toEqual({ status: "cancelled" });
  });
});
