// The AI agents card and the agent request dialogs, in Chromium with a stand-in for the
// desktop program's native half: screenshots in light and dark, wide and narrow.

import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { CHROMIUM, openProfile } from "./lib/chromium.mjs";
import { serveDirectory } from "./lib/static-server.mjs";
import { installFakeNative, replyTo as reply, sendRequest } from "./lib/fake_native.mjs";
import { WIDE, automation, shoot, screensDir as screens, webDist as dist } from "./lib/screens.mjs";

const missing = !existsSync(join(dist, "index.html")) ? `no web build at ${dist}` : !existsSync(CHROMIUM) ? "chromium not installed" : false;

/** The agent commands' answers, made in the page. */
function agentAnswers() {
  const now = Date.now();
  const activity = Array.from({ length: 12 }, (_, i) => ({
    atMs: now - i * 60000,
    client: i % 3 === 0 ? "Claude Code" : "Claude Desktop",
    action: i % 2 === 0 ? "request" : "read context",
    item: i % 2 === 0 ? null : "Shop",
    target: i % 2 === 0 ? "shop.example" : null,
    result: i % 4 === 0 ? "blocked: not available on this system" : "2 items",
  }));
  return {
    agent_settings: () => ({
      enabled: true,
      exePath: "/usr/lib/obelin/obelin",
      os: "linux",
      websites: false,
      apps: false,
      websitesUnavailable: "Obelin can't verify the browser link on this system yet, so agents can't sign in to websites here.",
      appsUnavailable: "Obelin can't check who made an app on this system yet, so agents can't sign in to desktop apps here.",
    }),
    agent_overview: () => ({
      grants: [{ id: "g_1", client: "Claude Code", itemTitle: "Shop", target: "shop.example", once: false, createdMs: now, expiresMs: now + 900000 }],
      sessions: [{ id: "s_1", client: "Claude Desktop", identityTitle: "Work", sites: "shop.example, bank.example", operations: ["create accounts", "read notes"], createdMs: now, expiresMs: now + 3600000 }],
      activity,
    }),
    agent_check_app: () => ({ teamId: null }),
  };
}

const ask = (page, kind, payload) => sendRequest(page, kind, { ...payload, expiresAt: Date.now() + 120000 });

const SIGN_IN = {
  id: "a_1",
  client: "Claude Code",
  goal: "Check whether the order shipped",
  reason: "The user asked me to track their order from Shop.",
  target: { kind: "site", url: "https://shop.example/account", host: "shop.example" },
  keywords: ["bank"],
};
const SESSION = {
  id: "a_2",
  client: "Claude Desktop",
  goal: "Sign up for the newsletter",
  identityTitle: "Work",
  sites: ["https://shop.example", "https://news.example"],
  operations: { createAccounts: true, readNotes: true, writeNotes: true },
  durationMinutes: 60,
};

describe("agent screens", { skip: missing }, () => {
  let web;
  let profile;

  before(async () => {
    mkdirSync(screens, { recursive: true });
    web = await serveDirectory(dist);
    profile = await openProfile(WIDE);
    await installFakeNative(profile.page, agentAnswers);
  });

  after(async () => {
    await profile?.close();
    await web?.close();
  });

  it("shows the AI agents card in the desktop program", async () => {
    const { page } = profile;
    await page.goto(web.url);
    await page.waitForFunction(() => window.__obelinAutomation !== undefined);
    await automation(page, "createAccount", { serverUrl: null, email: "agents@example.com", password: "correct horse battery staple" });
    const vault = await automation(page, "defaultVault");
    for (const [title, urls] of [["Shop", ["https://shop.example"]], ["Bank", ["https://bank.example"]], ["Mail", ["https://mail.example"]]])
      await automation(page, "saveItem", { vaultId: vault.id, overview: { category: "login", title, urls }, details: { fields: { username: "ann", password: "pw-" + title } } });
    await page.getByRole("button", { name: "Settings" }).first().click();
    const card = page.locator(".agents-card");
    await card.getByRole("heading", { name: "AI agents" }).waitFor();
    await card.getByRole("button", { name: "Show all 12" }).waitFor();
    assert.equal(await card.locator("pre").first().textContent(), 'claude mcp add obelin -- "/usr/lib/obelin/obelin" --mcp');
    await card.scrollIntoViewIfNeeded();
    await shoot(page, "agents-card", { target: card });
    await card.getByRole("button", { name: "Show all 12" }).click();
    await card.getByRole("heading", { name: "Activity" }).scrollIntoViewIfNeeded();
    await shoot(page, "agents-card-activity");
    await card.getByRole("button", { name: "Show less" }).click();
  });

  it("shows the sign-in request dialog and denies on Escape", async () => {
    const { page } = profile;
    const id = await ask(page, "agentApprove", SIGN_IN);
    const dialog = page.getByRole("alertdialog", { name: "Sign-in request" });
    await dialog.waitFor();
    await dialog.getByText("Shop", { exact: true }).click();
    await page.waitForTimeout(1200);
    assert.equal(await dialog.getByRole("button", { name: "Allow once" }).isEnabled(), true);
    await shoot(page, "agent-sign-in-request");
    await page.keyboard.press("Escape");
    assert.deepEqual((await reply(page, id)).data, { decision: "deny" });
  });

  it("shows the session request dialog and answers with what the user kept", async () => {
    const { page } = profile;
    const id = await ask(page, "agentApproveSession", SESSION);
    const dialog = page.getByRole("alertdialog", { name: "Agent session request" });
    await dialog.waitFor();
    await shoot(page, "agent-session-request");
    await dialog.getByText("Write those notes").click();
    await page.waitForTimeout(1100);
    await dialog.getByRole("button", { name: "Allow session" }).click();
    assert.deepEqual((await reply(page, id)).data, {
      decision: "allow",
      operations: { createAccounts: true, readNotes: true, writeNotes: false },
      durationMinutes: 60,
    });
  });

  it("shows a strip while locked", async () => {
    const { page } = profile;
    await automation(page, "lock");
    const id = await ask(page, "agentApprove", SIGN_IN);
    const strip = page.getByRole("region", { name: "Agent request" });
    await strip.getByText("Claude Code is asking to sign in to shop.example.").waitFor();
    await shoot(page, "agent-locked-strip");
    await strip.getByRole("button", { name: "Deny" }).click();
    assert.deepEqual((await reply(page, id)).data, { decision: "deny" });
  });
});
