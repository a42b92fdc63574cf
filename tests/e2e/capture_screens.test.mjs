// The "Save selected text" dialog of quick capture, in Chromium with a stand-in for the
// desktop program's native half: the requests it answers and screenshots in both themes.

import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { CHROMIUM, openProfile } from "./lib/chromium.mjs";
import { serveDirectory } from "./lib/static-server.mjs";
import { installFakeNative, replyTo as reply, sendRequest } from "./lib/fake_native.mjs";
import { WIDE, automation, shoot, screensDir as screens, webDist as dist } from "./lib/screens.mjs";

const missing = !existsSync(join(dist, "index.html")) ? `no web build at ${dist}` : !existsSync(CHROMIUM) ? "chromium not installed" : false;

const offer = (page, text, app) => sendRequest(page, "captureOffer", { text, app });

const CODES = "7f3k-q9xm-2hd8\r\nr4nw-8c2p-vt6e\r\nm2zq-k7r4-9bxa\r\nh8ds-4pqe-c3wn\r\n";

describe("quick capture dialog", { skip: missing }, () => {
  let web;
  let profile;

  before(async () => {
    mkdirSync(screens, { recursive: true });
    web = await serveDirectory(dist);
    profile = await openProfile(WIDE);
    await installFakeNative(profile.page, () => ({ agent_check_app: () => ({ teamId: null }) }));
    const { page } = profile;
    await page.goto(web.url);
    await page.waitForFunction(() => window.__obelinAutomation !== undefined);
    await automation(page, "createAccount", { serverUrl: null, email: "capture@example.com", password: "correct horse battery staple" });
    const vault = await automation(page, "defaultVault");
    for (const [category, title, urls, fields] of [
      ["login", "GitHub", ["https://github.com"], { username: "ann", password: "pw", recoveryCodes: "old-code-1\nold-code-2" }],
      ["login", "GitLab", ["https://gitlab.com"], { username: "ann", password: "pw" }],
      ["api", "Stripe", [], { secretKey: "sk_old" }],
    ])
      await automation(page, "saveItem", { vaultId: vault.id, overview: { category, title, urls }, details: { fields } });
  });

  after(async () => {
    await profile?.close();
    await web?.close();
  });

  it("puts recovery codes on the chosen login once Replace is ticked", async () => {
    const { page } = profile;
    const id = await offer(page, CODES, { name: "Text Editor", developer: "The GNOME Project" });
    const dialog = page.getByRole("alertdialog", { name: "Save selected text" });
    await dialog.waitFor();
    await dialog.getByText("4 codes", { exact: true }).waitFor();
    await dialog.getByText("GitHub", { exact: true }).click();
    await shoot(page, "capture-recovery-codes");
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    await dialog.getByText("That item already has a value there. Tick Replace to overwrite it.").waitFor();
    await dialog.getByText("Replace the saved recovery codes").click();
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    assert.deepEqual((await reply(page, id)).data, { status: "saved", title: "GitHub" });
    const github = (await automation(page, "listItems")).find((i) => i.overview.title === "GitHub");
    assert.equal(github.details.fields.recoveryCodes, CODES.trim().replace(/\r\n/g, "\n"));
  });

  it("shows a key only masked and answers cancelled on Don't save", async () => {
    const { page } = profile;
    const key = "sk_live_51NzQk2aZ8pXw4Yb7Lq0";
    const id = await offer(page, key, { name: "Terminal" });
    const dialog = page.getByRole("alertdialog", { name: "Save selected text" });
    await dialog.waitFor();
    await dialog.getByText("sk_l••••••••••••q0 (28 characters)").waitFor();
    assert.equal((await page.content()).includes(key), false);
    await shoot(page, "capture-secret-key");
    await dialog.getByRole("button", { name: "Don’t save" }).click();
    assert.deepEqual((await reply(page, id)).data, { status: "cancelled" });
  });
});
