// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AgentActivity, AgentOverview, AgentSettings } from "../../native/commands";
import { createMockNative, type MockHandlers, type MockNative } from "../../native/mock";
import { NoticesProvider } from "../feedback/notices";
import { AgentsCard } from "../settings/sections/AgentsCard";

const SETTINGS: AgentSettings = {
  enabled: false,
  exePath: "/opt/Obelin/obelin",
  os: "linux",
  websites: false,
  apps: false,
  websitesUnavailable:
    "Obelin can't verify the browser link on this system yet, so agents can't sign in to websites here.",
  appsUnavailable:
    "Obelin can't check who made an app on this system yet, so agents can't sign in to desktop apps here.",
};

function entries(n: number): AgentActivity[] {
  return Array.from({ length: n }, (_, i) => ({
    atMs: Date.UTC(2026, 11, 14, 12, i),
    client: "Claude Code",
    action: "request",
    item: null,
    target: `site${String(i)}.example`,
    result: i === 0 ? "blocked: not available on this system" : "approved",
  }));
}

let native: MockNative;
let overview: AgentOverview;

function install(handlers: MockHandlers = {}) {
  native = createMockNative({
    agent_settings: () => SETTINGS,
    agent_overview: () => overview,
    ...handlers,
  });
  window.__obelin = native;
}

function mount() {
  return render(
    <NoticesProvider>
      <AgentsCard />
    </NoticesProvider>,
  );
}

beforeEach(() => {
  overview = { grants: [], sessions: [], activity: [] };
  install();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__obelin;
});

describe("AI agents card", () => {
  it("is not there in a plain browser", () => {
    delete window.__obelin;
    const { container } = mount();
    expect(container.textContent).toBe("");
  });

  it("shows the unavailable texts, empty lists and the closing hint", async () => {
    mount();
    await screen.findByRole("heading", { name: "AI agents" });
    expect(screen.getByText(SETTINGS.websitesUnavailable ?? "")).toBeTruthy();
    expect(screen.getByText(SETTINGS.appsUnavailable ?? "")).toBeTruthy();
    expect(screen.getByText("No agent can sign in right now.")).toBeTruthy();
    expect(screen.getByText("No agent session is open.")).toBeTruthy();
    expect(screen.getByText("Nothing yet.")).toBeTruthy();
    expect(screen.getByText("Run this in Terminal.")).toBeTruthy();
    expect(
      screen.getByText(
        "Kept on this device until Obelin quits. Grants end when you lock Obelin or quit it.",
      ),
    ).toBeTruthy();
  });

  it("builds both set-up snippets even from an empty program path", async () => {
    install({ agent_settings: () => ({ ...SETTINGS, exePath: "" }) });
    const { container } = mount();
    await screen.findByRole("heading", { name: "AI agents" });
    const snippets = [...container.querySelectorAll("pre")].map((p) => p.textContent);
    expect(snippets).toEqual([
      'claude mcp add obelin -- "" --mcp',
      JSON.stringify({ mcpServers: { obelin: { command: "", args: ["--mcp"] } } }, null, 2),
    ]);
    expect(screen.getAllByRole("button", { name: /^Copy the / })).toHaveLength(2);
  });

  it.each([
    [10, null],
    [11, "Show all 11"],
  ])("with %i activity entries the toggle reads %s", async (count, label) => {
    overview = { ...overview, activity: entries(count) };
    const { container } = mount();
    await screen.findByText(/site0\.example/);
    expect(container.querySelectorAll(".agents-activity-line")).toHaveLength(10);
    if (label === null) {
      expect(screen.queryByRole("button", { name: /^Show all/ })).toBeNull();
      return;
    }
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(container.querySelectorAll(".agents-activity-line")).toHaveLength(11);
    fireEvent.click(screen.getByRole("button", { name: "Show less" }));
    expect(container.querySelectorAll(".agents-activity-line")).toHaveLength(10);
    // Refusals stand out.
    expect(screen.getByText("blocked: not available on this system").className).toBe(
      "agents-danger",
    );
  });

  it("drops a grant that expires while the card is open, within 30 seconds", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    const now = Date.now();
    overview = {
      ...overview,
      grants: [
        {
          id: "g_1",
          client: "Claude Code",
          itemTitle: "Shop",
          target: "shop.example",
          once: true,
          createdMs: now,
          expiresMs: now + 5000,
        },
      ],
    };
    mount();
    await screen.findByText("Shop");
    expect(screen.getByText(/^Claude Code · once · until /)).toBeTruthy();
    act(() => {
      vi.advanceTimersByTime(30000);
    });
    expect(screen.queryByText("Shop")).toBeNull();
    expect(screen.getByText("No agent can sign in right now.")).toBeTruthy();
  });

  it("shows why the setting couldn't be saved and stays off", async () => {
    install({
      agent_set_enabled: () => {
        throw new Error("Couldn't save the setting: No space left on device");
      },
    });
    mount();
    const toggle = await screen.findByRole("switch", { name: "Let AI agents request sign-ins" });
    fireEvent.click(toggle);
    const notice = await screen.findByText("Couldn't save the setting: No space left on device");
    expect(notice.closest("[data-kind]")?.getAttribute("data-kind")).toBe("danger");
    await waitFor(() => {
      expect(native.calls.filter((c) => c.cmd === "agent_settings")).toHaveLength(2);
    });
    expect((toggle as HTMLInputElement).checked).toBe(false);
  });

  it("turns on, revokes, and reloads when the native half says something changed", async () => {
    install({ agent_set_enabled: () => null, agent_revoke: () => true });
    overview = {
      ...overview,
      sessions: [
        {
          id: "s_1",
          client: "Claude Code",
          identityTitle: "Work",
          sites: "every https website",
          operations: ["create accounts", "read notes"],
          createdMs: Date.now(),
          expiresMs: Date.now() + 3600000,
        },
      ],
    };
    mount();
    const toggle = await screen.findByRole("switch", { name: "Let AI agents request sign-ins" });
    fireEvent.click(toggle);
    await waitFor(() => {
      expect((toggle as HTMLInputElement).checked).toBe(true);
    });
    expect(screen.getByText(/^Claude Code · create accounts, read notes · until /)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Revoke" }));
    await waitFor(() => {
      expect(native.calls).toContainEqual({ cmd: "agent_revoke", args: { grantId: "s_1" } });
    });
    overview = { ...overview, sessions: [], activity: entries(1) };
    act(() => {
      native.emit("agent:changed", null);
    });
    expect(await screen.findByText("No agent session is open.")).toBeTruthy();
    expect(screen.getByText(/site0\.example/)).toBeTruthy();
  });
});
