// The settings and vault health screens in Chromium against a real sync server: an
// authenticator turned on from its set-up key and used to sign in again, a master password
// change, and sync stopped and turned on again. Screens go to build/e2e-artifacts/screens/.

import assert from "node:assert/strict";
import { createHmac } from "node:crypto";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { CHROMIUM, openProfile } from "./lib/chromium.mjs";
import { SyncServer, serverBuilt } from "./lib/server.mjs";
import { serveDirectory } from "./lib/static-server.mjs";
import { WIDE, automation, shoot, screensDir as screens, webDist as dist } from "./lib/screens.mjs";

const EMAIL = "settings@example.com";
const PASSWORD = "correct horse battery staple";
const NEW_PASSWORD = "plum orbit lantern ninety seven";

/** The settings page scrolls inside its pane, so a tall window shows all of it at once. */
const tall = (layout, size) => ({ ...size, height: layout === "wide" ? 3000 : 5200 });

const missing = !serverBuilt ? "obelin-server not built" : !existsSync(join(dist, "index.html")) ? `no web build at ${dist}` : !existsSync(CHROMIUM) ? "chromium not installed" : false;

/** The current code of a base32 authenticator secret (30-second steps, 6 digits, SHA-1). */
function totp(secret, at = Date.now()) {
  const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  let bits = "";
  for (const c of secret.replace(/[\s=]/g, "").toUpperCase()) bits += alphabet.indexOf(c).toString(2).padStart(5, "0");
  const key = Buffer.from(bits.match(/.{8}/g).map((b) => parseInt(b, 2)));
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(Math.floor(at / 30000)));
  const mac = createHmac("sha1", key).update(counter).digest();
  const offset = mac[mac.length - 1] & 15;
  return String((mac.readUInt32BE(offset) & 0x7fffffff) % 1_000_000).padStart(6, "0");
}

async function openSettings(page) {
  await page.getByRole("button", { name: "Settings" }).first().click();
  await page.getByRole("heading", { name: "Settings", level: 1 }).waitFor();
}

const card = (page, name) => page.getByRole("region", { name, exact: true });

async function confirmPassword(page, password, button) {
  const dialog = page.getByRole("dialog", { name: "Confirm master password" });
  await dialog.getByLabel("Master password", { exact: true }).fill(password);
  await dialog.getByRole("button", { name: button }).click();
}

describe("settings screens", { skip: missing }, () => {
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

  it("creates a syncing account and shows its settings and health", async () => {
    const { page } = first;
    await page.goto(web.url);
    await page.getByRole("button", { name: "Create an account" }).click();
    await page.getByLabel("Email", { exact: true }).fill(EMAIL);
    await page.getByLabel("Master password", { exact: true }).fill(PASSWORD);
    await page.getByLabel("Confirm master password").fill(PASSWORD);
    await page.getByLabel("Server", { exact: true }).fill(server.url);
    await page.getByText("I understand nobody").click();
    await page.getByText("I am at least 18").click();
    await page.getByRole("button", { name: "Create account" }).click();
    await page.getByRole("heading", { name: "Save your Secret Key" }).waitFor({ timeout: 60000 });
    secretKey = (await page.getByLabel("Secret Key", { exact: true }).textContent()).trim();
    await page.getByText("I've saved my Secret Key somewhere safe.").click();
    await page.getByRole("button", { name: "Continue" }).click();
    // A recovery code may be offered first; this test leaves it for later.
    const skip = page.getByRole("button", { name: "Skip for now" });
    await skip.or(page.getByText(/^Synced /)).first().waitFor({ timeout: 60000 });
    if (await skip.isVisible()) await skip.click();
    await page
      .getByText(/^Synced /)
      .waitFor({ timeout: 60000 })
      .catch(async (e) => {
        throw new Error(`${e.message}\n${await page.locator("body").innerText()}`);
      });

    const vault = await automation(page, "defaultVault");
    const save = (title, password, url) =>
      automation(page, "saveItem", { vaultId: vault.id, overview: { category: "login", title, urls: [url] }, details: { fields: { username: "me", password } } });
    await save("Weak site", "abc", "https://weak.example");
    await save("Shop", "plum-orbit-lantern-97", "https://shop.example");
    await save("Forum", "plum-orbit-lantern-97", "http://forum.example");
    await save("Code host", "saffron-harbor-violet-18", "https://github.com");

    await page.getByRole("button", { name: "Vault health" }).first().click();
    await page.getByRole("heading", { name: "Vault health" }).waitFor();
    await page.getByLabel("Score 20 out of 100").waitFor();
    await shoot(page, "health");
    await page.getByRole("region", { name: "Weak passwords" }).getByRole("button", { name: /Weak site/ }).click();
    await page.getByRole("heading", { name: "Edit Weak site" }).waitFor();

    await openSettings(page);
    await card(page, "Account").getByText(server.url).waitFor();
    await card(page, "Two-step verification").getByText("Authenticator app").waitFor();
    await shoot(page, "settings", { viewport: tall });
  });

  it("turns on an authenticator and signs in again with a code", async () => {
    const { page } = first;
    const twoStep = card(page, "Two-step verification");
    await twoStep.getByRole("listitem", { name: "Authenticator app" }).getByRole("button", { name: "Set up" }).click();
    await confirmPassword(page, PASSWORD, "Continue");
    await twoStep.getByText("Scan this with your authenticator app:").waitFor({ timeout: 60000 });
    assert.equal(await twoStep.getByRole("img", { name: "Set-up code for your authenticator app" }).count(), 1);
    const secret = (await twoStep.getByLabel("Set-up key").textContent()).trim();
    assert.match(secret, /^[A-Z2-7]+=*$/);
    await twoStep.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(screens, "settings-totp-light-wide.png") });
    await twoStep.getByLabel("6-digit code from the app").fill(totp(secret));
    await twoStep.getByRole("button", { name: "Confirm" }).click();
    await page.getByText("Two-step verification is on", { exact: true }).waitFor({ timeout: 30000 });
    await twoStep.getByRole("list", { name: "Backup codes" }).waitFor();
    await twoStep.getByRole("button", { name: "Done" }).click();
    await twoStep.getByText("This device is trusted: it doesn't ask for a code.").waitFor();

    second = await openProfile(WIDE);
    const other = second.page;
    await other.goto(web.url);
    await other.getByRole("button", { name: "Sign in on this device" }).click();
    await other.getByLabel("Email", { exact: true }).fill(EMAIL);
    await other.getByLabel("Secret Key", { exact: true }).fill(secretKey);
    await other.getByLabel("Master password", { exact: true }).fill(PASSWORD);
    await other.getByLabel("Server", { exact: true }).fill(server.url);
    await other.getByRole("button", { name: "Sign in", exact: true }).click();
    const code = other.getByLabel("6-digit code from your authenticator app");
    await code.waitFor({ timeout: 60000 });
    await other.getByRole("dialog", { name: "Verify it's you" }).waitFor();
    await shoot(other, "verify-dialog");
    // A code once used is refused again; wait for the next step if the set-up used this one.
    const stepNow = Math.floor(Date.now() / 30000);
    await other.waitForTimeout(Math.max(0, (stepNow + 1) * 30000 - Date.now() + 500));
    await code.fill(totp(secret));
    assert.equal(await other.getByRole("checkbox", { name: /Trust this device/ }).isChecked(), true);
    await other.getByRole("button", { name: "Verify" }).click();
    await other.getByRole("option", { name: /Shop/ }).first().waitFor({ timeout: 60000 });

    await openSettings(other);
    await card(other, "Two-step verification").getByText("This device is trusted: it doesn't ask for a code.").waitFor();
    const devices = card(other, "Devices");
    await devices.getByText("This device").waitFor();
    await devices.getByText("Trusted").first().waitFor();
    await shoot(other, "settings-devices");

    await card(page, "Two-step verification").getByRole("listitem", { name: "Authenticator app" }).getByRole("button", { name: "Turn off" }).click();
    await confirmPassword(page, PASSWORD, "Turn off");
    await page.getByText("Authenticator app turned off").waitFor({ timeout: 30000 });
    await card(page, "Two-step verification").getByRole("listitem", { name: "Authenticator app" }).getByRole("button", { name: "Set up" }).waitFor();
  });

  it("changes the master password and unlocks with the new one", async () => {
    const { page } = first;
    const security = card(page, "Security");
    await security.getByRole("button", { name: "Change master password" }).click();
    const change = security.getByRole("button", { name: "Change password" });
    await security.getByLabel("Current master password").fill(PASSWORD);
    await security.getByLabel("New master password", { exact: true }).fill("aaaaaaaaaaaa");
    await security.getByText("Choose something harder to guess").waitFor();
    assert.equal(await change.isDisabled(), true);
    await security.getByLabel("New master password", { exact: true }).fill(NEW_PASSWORD);
    await security.getByLabel("Confirm new master password").fill(NEW_PASSWORD);
    assert.equal(await change.isDisabled(), false);
    await change.click();
    await page.getByText("Master password changed on all devices").waitFor({ timeout: 60000 });

    await page.keyboard.press("Control+l");
    await page.getByRole("heading", { name: "Unlock Obelin" }).waitFor();
    await page.getByLabel("Master password", { exact: true }).fill(NEW_PASSWORD);
    await page.getByRole("button", { name: "Unlock", exact: true }).click();
    await page.getByRole("option", { name: /Shop/ }).first().waitFor({ timeout: 60000 });

    // The second profile takes the new password too.
    const other = second.page;
    await other.keyboard.press("Control+l");
    await other.getByRole("heading", { name: "Unlock Obelin" }).waitFor();
    await other.getByLabel("Master password", { exact: true }).fill(NEW_PASSWORD);
    await other.getByRole("button", { name: "Unlock", exact: true }).click();
    await other.getByRole("option", { name: /Shop/ }).first().waitFor({ timeout: 60000 });
  });

  it("stops syncing and turns it on again", async () => {
    const { page } = first;
    await openSettings(page);
    const sync = card(page, "Sync across devices");
    await sync.getByRole("button", { name: "Stop syncing this device" }).click();
    await page.getByText("Stop syncing this device? Your vault stays here, and stays on the server for your other devices.").waitFor();
    await page.getByRole("button", { name: "Stop syncing", exact: true }).click();
    await page.getByText("Sync turned off. Your vault is stored on this device.").waitFor({ timeout: 30000 });
    await card(page, "Account").getByText("None (this device only)").waitFor();
    assert.equal(await page.getByRole("button", { name: "Sync now" }).count(), 0);
    await card(page, "Two-step verification").getByText("Two-step verification protects signing in to your sync server. Turn on sync to use it.").waitFor();
    await shoot(page, "settings-local", { viewport: tall });

    await sync.getByRole("button", { name: "Turn on sync…" }).click();
    const connect = sync.getByRole("button", { name: "Connect and upload" });
    await sync.getByLabel("Sync server").fill(server.url);
    await sync.getByLabel("Master password", { exact: true }).fill(NEW_PASSWORD);
    assert.equal(await connect.isDisabled(), true, "the terms must be accepted");
    await sync.getByText("I am at least 18").click();
    await connect.click();
    await page.getByText("Sync is on. Your vault was uploaded, encrypted.").waitFor({ timeout: 60000 });
    await card(page, "Account").getByText(server.url).waitFor();
    await page.getByRole("button", { name: "Sync now" }).click();
    await page.getByText("Synced", { exact: true }).waitFor({ timeout: 30000 });
  });
});
