// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Engine } from "../../engine/engine";
import { saveItem } from "../../engine/items/item-ops";
import { defaultVault } from "../../engine/items/vault-ops";
import { createAccount } from "../../engine/session/create-account";
import { lock } from "../../engine/session/unlock";
import { MemoryStorageArea } from "../../engine/store/persistent-area";
import { fastKeyOps } from "../../engine/testing/fast-kdf";
import { NoticesProvider } from "../feedback/notices";
import { VaultProvider } from "../vault/vault-context";
import { AgentRequestHost } from "./AgentRequestHost";
import { AgentRequests } from "./agent-requests";
import { UNREADABLE_REQUEST } from "./request-payloads";

let engine: Engine;
let requests: AgentRequests;
let focused: boolean;

const signIn = (over: Record<string, unknown> = {}) => ({
  id: "a_1",
  client: "Claude Code",
  goal: "Check the order status",
  target: { kind: "site", url: "https://shop.example/login", host: "shop.example" },
  keywords: ["bank"],
  expiresAt: Date.now() + 120000,
  ...over,
});

const sessionAsk = (over: Record<string, unknown> = {}) => ({
  id: "s_req",
  client: "Claude Code",
  identityTitle: "Work",
  sites: ["https://shop.example"],
  operations: { createAccounts: true, readNotes: true, writeNotes: "yes" },
  durationMinutes: 60,
  ...over,
});

function mount() {
  return render(
    <NoticesProvider>
      <VaultProvider engine={engine}>
        <AgentRequestHost requests={requests} checkApp={() => Promise.resolve({ teamId: null })} />
      </VaultProvider>
    </NoticesProvider>,
  );
}

/** A click as a person makes it: the browser marks it trusted. */
function personClick(target: Element) {
  const event = new MouseEvent("click", { bubbles: true, cancelable: true });
  Object.defineProperty(event, "isTrusted", { value: true });
  act(() => {
    target.dispatchEvent(event);
  });
}

function wait(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

beforeEach(async () => {
  engine = new Engine({ storage: new MemoryStorageArea(), keyOps: fastKeyOps });
  await createAccount(engine, {
    serverUrl: null,
    email: "ann@example.com",
    password: "pw pw pw pw",
  });
  const vault = await defaultVault(engine);
  if (vault === null) throw new Error("no vault");
  for (const [title, urls] of [
    ["Shop", ["https://www.shop.example"]],
    ["Bank", ["https://bank.example"]],
    ["Notes only", ["https://shop.example"]],
  ] as const)
    await saveItem(engine, {
      vaultId: vault.id,
      overview: { category: "login", title, urls: [...urls] },
      details: {
        fields: title === "Notes only" ? { notes: "x" } : { username: "ann", password: "pw" },
      },
    });
  requests = new AgentRequests();
  focused = true;
  vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
  vi.useFakeTimers({
    toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout", "Date"],
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function openSignIn() {
  const answer = requests.askSignIn(signIn());
  mount();
  await vi.waitFor(() => screen.getByText("Shop"));
  return { answer };
}

describe("sign-in request dialog", () => {
  it("lists matched logins first and offers only those", async () => {
    await openSignIn();
    const radios = screen.getAllByRole<HTMLInputElement>("radio");
    // Shop matches the site; Bank is there for the keyword; a login without secrets never is.
    expect(
      radios.map((r) => [
        r.closest("label")?.querySelector(".agent-candidate-title")?.textContent,
        r.disabled,
      ]),
    ).toEqual([
      ["Shop", false],
      ["Bank", true],
    ]);
  });

  it("allows only after a second of steady focus, and only a person's click", async () => {
    const { answer } = await openSignIn();
    const allowOnce = () => screen.getByRole("button", { name: "Allow once" });
    fireEvent.click(screen.getAllByRole("radio")[0] as Element);
    wait(900);
    expect(allowOnce().hasAttribute("disabled")).toBe(true);
    personClick(allowOnce());
    // Losing focus starts the second again.
    focused = false;
    wait(200);
    focused = true;
    wait(900);
    expect(allowOnce().hasAttribute("disabled")).toBe(true);
    wait(200);
    expect(allowOnce().hasAttribute("disabled")).toBe(false);
    // A synthesised click does nothing.
    fireEvent.click(allowOnce());
    expect(requests.current().signIn?.id).toBe("a_1");
    personClick(allowOnce());
    expect(await answer).toMatchObject({ decision: "once", title: "Shop" });
  });

  it("keeps an app's Allow buttons off until the app's developer is verified", async () => {
    const vault = await defaultVault(engine);
    await saveItem(engine, {
      vaultId: vault?.id ?? "",
      overview: { category: "login", title: "Mail app", urls: ["app:mail.exe"] },
      details: { fields: { username: "ann", password: "pw" } },
    });
    let teamId: string | null = null;
    const answer = requests.askSignIn(
      signIn({ target: { kind: "app", name: "Mail", exe: "Mail.exe" } }),
    );
    render(
      <NoticesProvider>
        <VaultProvider engine={engine}>
          <AgentRequestHost requests={requests} checkApp={() => Promise.resolve({ teamId })} />
        </VaultProvider>
      </NoticesProvider>,
    );
    await vi.waitFor(() => screen.getByText("Mail app"));
    fireEvent.click(screen.getAllByRole("radio")[0] as Element);
    wait(2100);
    const allowOnce = screen.getByRole("button", { name: "Allow once" });
    expect(allowOnce.hasAttribute("disabled")).toBe(true);
    teamId = "not valid";
    wait(2000);
    expect(requests.current().signIn?.target).not.toHaveProperty("teamId");
    teamId = "AB12CD34EF";
    wait(2000);
    await vi.waitFor(() => {
      expect(screen.getByText("Developer: AB12CD34EF")).toBeTruthy();
    });
    personClick(screen.getByRole("button", { name: "Allow once" }));
    expect(await answer).toMatchObject({ decision: "once", title: "Mail app" });
  });

  it("denies on Escape", async () => {
    const { answer } = await openSignIn();
    fireEvent.keyDown(screen.getByRole("alertdialog"), { key: "Escape" });
    expect(await answer).toEqual({ decision: "deny" });
  });

  it("is cancelled by a newer request, by expiry and by the native half", async () => {
    const first = requests.askSignIn(signIn());
    const second = requests.askSignIn(signIn({ id: "a_2", expiresAt: Date.now() + 1000 }));
    expect(await first).toEqual({ decision: "cancelled" });
    wait(5999);
    expect(requests.current().signIn?.id).toBe("a_2");
    wait(1);
    expect(await second).toEqual({ decision: "cancelled" });
    const third = requests.askSession(sessionAsk({ id: "a_3" }));
    requests.cancel("a_3");
    expect(await third).toEqual({ decision: "cancelled" });
  });

  it("refuses requests it can't read", () => {
    expect(() => requests.askSignIn(signIn({ target: { kind: "app", name: "Mail" } }))).toThrow(
      UNREADABLE_REQUEST,
    );
    expect(() => requests.askSignIn(signIn({ id: "\u200b" }))).toThrow(UNREADABLE_REQUEST);
    expect(() => requests.askSession(sessionAsk({ sites: ["http://a.example"] }))).toThrow(
      UNREADABLE_REQUEST,
    );
    expect(() => requests.askSession(sessionAsk({ operations: { createAccounts: 1 } }))).toThrow(
      UNREADABLE_REQUEST,
    );
  });

  it("shows a strip with Deny while locked", async () => {
    await lock(engine);
    const answer = requests.askSignIn(signIn());
    mount();
    await vi.waitFor(() => screen.getByText("Claude Code is asking to sign in to shop.example."));
    expect(screen.getByText(/Unlock Obelin to review the request\./)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Deny" }));
    expect(await answer).toEqual({ decision: "deny" });
  });
});

describe("session request dialog", () => {
  it("comes before a sign-in request and answers what the user kept", async () => {
    void requests.askSignIn(signIn());
    const answer = requests.askSession(sessionAsk({ durationMinutes: 60 }));
    mount();
    await vi.waitFor(() => screen.getByRole("heading", { name: "Agent session request" }));
    // The agent asked for an hour: eight hours is not offered.
    expect(screen.queryByText("8 hours")).toBeNull();
    const allow = screen.getByRole("button", { name: "Allow session" });
    fireEvent.click(screen.getByRole("checkbox", { name: /Create new accounts/ }));
    fireEvent.click(screen.getByRole("checkbox", { name: /Read the notes/ }));
    wait(1100);
    expect(allow.hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByRole("checkbox", { name: /Read the notes/ }));
    fireEvent.click(screen.getByRole("radio", { name: "15 minutes" }));
    expect(allow.hasAttribute("disabled")).toBe(false);
    personClick(allow);
    expect(await answer).toEqual({
      decision: "allow",
      operations: { createAccounts: false, readNotes: true, writeNotes: false },
      durationMinutes: 15,
    });
    await vi.waitFor(() => screen.getByRole("heading", { name: "Sign-in request" }));
  });

  it("shows its own strip while locked", async () => {
    await lock(engine);
    void requests.askSession(sessionAsk());
    mount();
    await vi.waitFor(() => screen.getByText("Unlock Obelin to answer Claude Code's request."));
  });
});
