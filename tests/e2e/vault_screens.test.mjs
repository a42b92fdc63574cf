// The vault window's screens in Chromium: the built web content with the mock native
// half, against a real sync server. Every screen is photographed in both themes and
// both layouts under build/e2e-artifacts/screens/.

import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { CHROMIUM, openProfile } from "./lib/chromium.mjs";
import { SyncServer, serverBuilt } from "./lib/server.mjs";
import { serveDirectory } from "./lib/static-server.mjs";
import { NARROW, WIDE, automation, shoot, screensDir as screens, webDist as dist } from "./lib/screens.mjs";

const EMAIL = "screens@example.com";
const PASSWORD = "correct horse battery staple";

const missing = !serverBuilt ? "obelin-server not built" : !existsSync(join(dist, "index.html")) ? `no web build at ${dist}` : !existsSync(CHROMIUM) ? "chromium not installed" : false;

describe("vault window screens", { skip: missing }, () => {
  let server;
  let web;
  let first;
  let second;
  let secretKey;

  before(async () => {
    mkdirSync(screens, { recursive: true });
    web = await serveDirectory(dist);
    server = await SyncServer.start({ allowOrigins: [web.url] });
    first = await openProfile(WIDE);
  });

  after(async () => {
    await second?.close();
    await first?.close();
    await web?.close();
    await server?.cleanup();
  });

  it("creates a syncing account and shows the Secret Key once", async () => {
    const { page } = first;
    await page.goto(web.url);
    await page.getByRole("heading", { name: "Obelin" }).waitFor();
    await shoot(page, "welcome");

    await page.getByRole("button", { name: "Create an account" }).click();
    const create = page.getByRole("button", { name: "Create account" });
    await page.getByLabel("Email", { exact: true }).fill(EMAIL);
    await page.getByLabel("Master password", { exact: true }).fill("short pw1");
    await page.getByLabel("Confirm master password").fill("short pw2");
    assert.equal(await create.isDisabled(), true, "a nine-character password never enables Create account");
    await page.getByText("Passwords don't match").waitFor();
    await shoot(page, "create-account");

    await page.getByLabel("Master password", { exact: true }).fill(PASSWORD);
    await page.getByLabel("Confirm master password").fill(PASSWORD);
    await page.getByLabel("Server", { exact: true }).fill(server.url);
    await page.getByText("I understand nobody").click();
    assert.equal(await create.isDisabled(), true, "both boxes must be ticked");
    await page.getByText("I am at least 18").click();
    assert.equal(await create.isDisabled(), false);
    await create.click();

    await page.getByRole("heading", { name: "Save your Secret Key" }).or(page.locator(".form-error")).waitFor({ timeout: 60000 });
    assert.equal(await page.locator(".form-error").count(), 0, await page.locator(".form-error").first().textContent().catch(() => ""));
    secretKey = (await page.getByLabel("Secret Key", { exact: true }).textContent()).trim();
    assert.match(secretKey, /^[A-Z0-9]{2}-/);
    await shoot(page, "secret-key");

    await page.getByRole("button", { name: "Copy" }).click();
    await page.getByText("Secret Key copied · clears in 90s").waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), secretKey);

    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Download Recovery Kit" }).click()]);
    assert.equal(download.suggestedFilename(), "Obelin Recovery Kit.txt");
    const kit = readFileSync(await download.path(), "utf8");
    assert.ok(kit.startsWith("OBELIN RECOVERY KIT\n===================\n\n"));
    assert.ok(kit.includes(`Email:       ${EMAIL}\n`));
    assert.ok(kit.includes(`Server:      ${server.url}\n`));
    assert.ok(kit.includes(`Secret Key:  ${secretKey}\n`));

    const go = page.getByRole("button", { name: "Continue" });
    assert.equal(await go.isDisabled(), true);
    await page.getByText("I've saved my Secret Key somewhere safe.").click();
    await go.click();
    await page.getByRole("heading", { name: "Add a recovery code" }).waitFor();
    await page.getByRole("button", { name: "Skip for now" }).click();
    await page.getByRole("heading", { name: "Your vault is empty" }).waitFor();
    await page.getByText(/^Synced /).waitFor();
    await shoot(page, "vault-empty");
  });

  it("lists, searches and filters items, and shows the trash and archive", async () => {
    const { page } = first;
    const vault = await automation(page, "defaultVault");
    const save = (title, extra = {}, fields = {}) =>
      automation(page, "saveItem", { vaultId: vault.id, overview: { category: "login", title, urls: [`https://${title.toLowerCase().replace(/\W+/g, "")}.example`], ...extra }, details: { fields: { username: "me@example.com", password: "pw-" + title, ...fields } } });
    await save("Work Bank", { favorite: true });
    await save("Bank");
    await save("Mail", {}, { username: "post@example.com" });
    await automation(page, "saveItem", { vaultId: vault.id, overview: { category: "note", title: "Wi-Fi at home" }, details: { fields: { notes: "hello" } } });
    const old = await save("Old forum", { archived: true });
    const gone = await save("Closed shop");
    // Trash it once the server has it, as an item trashed on another day would be.
    for (let i = 0; i < 100 && (await automation(page, "state")).pending > 0; i++) await page.waitForTimeout(200);
    await automation(page, "trashItem", gone.id);
    await page.getByRole("option", { name: /Work Bank/ }).first().waitFor();
    await shoot(page, "vault-list");

    // Two words, any white space: Work Bank matches, Bank alone does not.
    await page.keyboard.press("/");
    await page.keyboard.type("bank   work");
    await page.getByRole("option", { name: /Work Bank/ }).waitFor();
    assert.equal(await page.getByRole("option").count(), 1);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await shoot(page, "vault-search");
    await page.getByLabel("Search", { exact: true }).fill("nothing like this");
    await page.getByText("Nothing matches “nothing like this”.").waitFor();
    await shoot(page, "vault-no-matches");
    await page.getByLabel("Search", { exact: true }).fill("");

    // The sidebar's places: an open item's toolbar has an "Archive" button too.
    const tools = page.getByRole("group", { name: "Tools" });
    await tools.getByRole("button", { name: "Archive", exact: true }).click();
    await page.getByRole("heading", { name: "Archive" }).waitFor();
    await page.getByText("Old forum").waitFor();
    await shoot(page, "archive");
    await page.getByRole("button", { name: "Unarchive Old forum" }).click();
    await page.getByText("Old forum is back in your vault").waitFor();
    assert.ok(old.id);

    await tools.getByRole("button", { name: "Trash", exact: true }).click();
    await page
      .getByText(/^Deleted (just now|\d+[sm] ago)$/)
      .waitFor()
      .catch(async (e) => {
        throw new Error(`${e.message}\n${await page.locator("main").innerText()}`);
      });
    await shoot(page, "trash");
    await page.getByRole("button", { name: "Delete Closed shop permanently" }).click();
    await page.getByText('Permanently delete "Closed shop" on every device?').waitFor();
    await shoot(page, "trash-purge");
    await page.getByRole("button", { name: "Delete permanently" }).click();
    await page.getByText("Deleted permanently").waitFor();
    await page.getByText("Trash is empty").waitFor();
    await shoot(page, "trash-empty");
  });

  it("locks with Ctrl+L, refuses a wrong password and unlocks", async () => {
    const { page } = first;
    await page.keyboard.press("Control+l");
    await page.getByRole("heading", { name: "Unlock Obelin" }).waitFor();
    const unlock = page.getByRole("button", { name: "Unlock", exact: true });
    assert.equal(await unlock.isDisabled(), true);
    await shoot(page, "lock");

    const field = page.getByLabel("Master password", { exact: true });
    await field.fill("not my password");
    await unlock.click();
    await page.getByText(/Wrong master password/).waitFor({ timeout: 60000 });
    assert.equal(await field.inputValue(), "");
    await shoot(page, "lock-error");

    await page.getByRole("button", { name: "Sign out of this device" }).click();
    await page.getByText("Remove Obelin from this device? Your vault stays safe on the server; you'll need your Secret Key to sign in again.").waitFor();
    await shoot(page, "sign-out");
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("heading", { name: "Unlock Obelin" }).waitFor();

    await field.fill(PASSWORD);
    await unlock.click();
    await page.getByRole("option", { name: /Work Bank/ }).first().waitFor({ timeout: 60000 });
    await page.getByText(/^Synced /).waitFor({ timeout: 30000 });
  });

  it("signs in on a second profile and sees the items", async () => {
    second = await openProfile(WIDE);
    const { page } = second;
    await page.goto(web.url);
    await page.getByRole("button", { name: "Sign in on this device" }).click();
    const signIn = page.getByRole("button", { name: "Sign in", exact: true });
    await page.getByLabel("Email", { exact: true }).fill(EMAIL);
    await page.getByLabel("Secret Key", { exact: true }).fill(secretKey);
    assert.equal(await signIn.isDisabled(), true);
    await page.getByLabel("Master password", { exact: true }).fill(PASSWORD);
    await page.getByLabel("Server", { exact: true }).fill(server.url);
    await shoot(page, "sign-in");
    await signIn.click();
    for (const title of ["Work Bank", "Bank", "Mail", "Old forum"]) {
      await page.getByRole("option", { name: new RegExp(title) }).first().waitFor({ timeout: 60000 });
    }

    // The narrow layout: one column, the bottom bar, and the vault selector for a title.
    await page.setViewportSize(NARROW);
    await page.getByRole("navigation", { name: "Sections" }).waitFor();
    assert.equal(await page.getByRole("navigation", { name: "Vault" }).count(), 0);
    await page.getByRole("button", { name: "Generator" }).click();
    await page.getByRole("button", { name: "Vault" }).click();
    await page.getByRole("option", { name: /Work Bank/ }).first().waitFor();
  });
});
