// Account recovery and travel safety through the vault window, against a real sync server:
// a recovery code offered at sign-up and replaced in settings, "Forgot master password?" on a
// fresh profile and from the lock screen, and vaults hidden and brought back by travel safety.
// Every screen is photographed in both themes and both layouts under build/e2e-artifacts/screens/.

import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { CHROMIUM, openProfile } from "./lib/chromium.mjs";
import { SyncServer, serverBuilt } from "./lib/server.mjs";
import { serveDirectory } from "./lib/static-server.mjs";
import { WIDE, automation, shoot, screensDir as screens, webDist as dist } from "./lib/screens.mjs";

const EMAIL = "recovery@example.com";
const PASSWORD = "correct horse battery staple";
const NEW_PASSWORD = "orbit lantern quietly seven";
const THIRD_PASSWORD = "velvet compass harbour ninety";
const SLOW = { timeout: 90000 };
const CODE_SHAPE = /^RC(-[0-9A-HJKMNP-TV-Z]{4}){8}$/;

const missing = !serverBuilt ? "obelin-server not built" : !existsSync(join(dist, "index.html")) ? `no web build at ${dist}` : !existsSync(CHROMIUM) ? "chromium not installed" : false;

async function settled(page) {
  for (let i = 0; i < 150 && (await automation(page, "state")).pending > 0; i++) await page.waitForTimeout(200);
  await automation(page, "sync");
}

/** The code on the recovery-code card, after checking what the card offers. */
async function readCodeCard(page, { email = EMAIL, secretKey, serverUrl }) {
  const code = (await page.getByLabel("Recovery code", { exact: true }).textContent()).trim();
  assert.match(code, CODE_SHAPE);
  await page.getByText("This code is shown only once.", { exact: false }).waitFor();
  const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Download Recovery Kit" }).click()]);
  assert.equal(download.suggestedFilename(), "Obelin Recovery Kit.txt");
  const kit = readFileSync(await download.path(), "utf8");
  assert.ok(kit.startsWith("OBELIN RECOVERY KIT\n===================\n\n"));
  assert.ok(kit.includes(`Email:          ${email}\n`));
  assert.ok(kit.includes(`Server:         ${serverUrl}\n`));
  assert.ok(kit.includes(`Secret Key:     ${secretKey}\n`));
  assert.ok(kit.includes(`Recovery code:  ${code}\n`));
  return code;
}

async function openSettings(page) {
  await page.getByRole("group", { name: "Tools" }).getByRole("button", { name: "Settings", exact: true }).click();
  await page.getByRole("heading", { name: "Settings", level: 1 }).waitFor();
}

const section = (page, name) => page.getByRole("region", { name });

describe("recovery and travel safety screens", { skip: missing }, () => {
  let server;
  let web;
  let first;
  let second;
  let secretKey;
  let offeredCode;
  let settingsCode;
  let resetCode;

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

  it("offers a recovery code right after sign-up and shows it once", async () => {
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
    await page.getByRole("heading", { name: "Save your Secret Key" }).waitFor(SLOW);
    secretKey = (await page.getByLabel("Secret Key", { exact: true }).textContent()).trim();
    await page.getByText("I've saved my Secret Key somewhere safe.").click();
    await page.getByRole("button", { name: "Continue" }).click();

    await page.getByRole("heading", { name: "Add a recovery code" }).waitFor();
    const create = page.getByRole("button", { name: "Create recovery code" });
    assert.equal(await create.isDisabled(), true, "nothing to confirm with yet");
    await shoot(page, "recovery-offer");
    await page.getByLabel("Confirm master password").fill("not my password");
    await create.click();
    await page.getByText("Wrong master password").waitFor(SLOW);

    await page.getByLabel("Confirm master password").fill(PASSWORD);
    await create.click();
    await page.getByRole("heading", { name: "Save your recovery code" }).waitFor(SLOW);
    offeredCode = await readCodeCard(page, { secretKey, serverUrl: server.url });
    const open = page.getByRole("button", { name: "Open my vault" });
    assert.equal(await open.isDisabled(), true);
    await shoot(page, "recovery-offer-code");
    await page.getByText("I've saved my recovery code somewhere safe.").click();
    await open.click();
    await page.getByRole("heading", { name: "Your vault is empty" }).waitFor();
  });

  it("replaces the recovery code in settings; the new one is shown once", async () => {
    const { page } = first;
    const personal = await automation(page, "defaultVault");
    const home = await automation(page, "createVault", "Home");
    await automation(page, "saveItem", { vaultId: personal.id, overview: { category: "login", title: "Bank login" }, details: { fields: { username: "me", password: "pw-bank" } } });
    await automation(page, "saveItem", { vaultId: home.id, overview: { category: "login", title: "Garage door" }, details: { fields: { username: "me", password: "pw-garage" } } });
    await settled(page);

    await openSettings(page);
    const card = section(page, "Account recovery");
    await card.getByText(/^Your recovery code was made on /).waitFor();
    await card.getByText("Your current recovery code will stop working as soon as the new one is made.").waitFor();
    await card.scrollIntoViewIfNeeded();
    await shoot(page, "settings-recovery");

    await card.getByRole("button", { name: "Replace recovery code…" }).click();
    const dialog = page.getByRole("dialog", { name: "Confirm master password" });
    await dialog.getByLabel("Master password", { exact: true }).fill(PASSWORD);
    await shoot(page, "settings-recovery-confirm");
    await dialog.getByRole("button", { name: "Replace recovery code" }).click();
    await card.getByText("I've saved my recovery code somewhere safe.").waitFor(SLOW);
    settingsCode = await readCodeCard(page, { secretKey, serverUrl: server.url });
    assert.notEqual(settingsCode, offeredCode);
    await card.scrollIntoViewIfNeeded();
    await shoot(page, "settings-recovery-code");
    await card.getByText("I've saved my recovery code somewhere safe.").click();
    await card.getByRole("button", { name: "Done" }).click();
    await card.getByRole("button", { name: "Replace recovery code…" }).waitFor();
  });

  it("resets a forgotten master password on a new device and opens the vault", async () => {
    second = await openProfile(WIDE);
    const { page } = second;
    await page.goto(web.url);
    await page.getByRole("button", { name: "Sign in on this device" }).click();
    await page.getByLabel("Email", { exact: true }).fill(EMAIL);
    await page.getByLabel("Server", { exact: true }).fill(server.url);
    await page.getByRole("button", { name: "Forgot master password?" }).click();

    await page.getByRole("heading", { name: "Reset your master password" }).waitFor();
    assert.equal(await page.getByLabel("Email", { exact: true }).inputValue(), EMAIL);
    assert.equal(await page.getByLabel("Server", { exact: true }).inputValue(), server.url);
    const reset = page.getByRole("button", { name: "Reset master password" });
    await page.getByLabel("New master password", { exact: true }).fill(NEW_PASSWORD);
    await page.getByLabel("Confirm new master password").fill(NEW_PASSWORD);
    await page.getByLabel("Recovery code", { exact: true }).fill("     ");
    assert.equal(await reset.isDisabled(), true, "a code of spaces keeps the reset disabled");

    const attempts = [
      ["RC-1234-5678", "That isn't a valid recovery code"],
      [offeredCode, "That email and recovery code don't match an account with recovery set up"],
    ];
    for (const [code, text] of attempts) {
      await page.getByLabel("Recovery code", { exact: true }).fill(code);
      await reset.click();
      await page.getByRole("alert").filter({ hasText: text }).waitFor(SLOW);
    }
    await shoot(page, "reset-error");

    // Typed loosely: lower case, spaces for hyphens.
    await page.getByLabel("Recovery code", { exact: true }).fill(settingsCode.toLowerCase().replaceAll("-", " "));
    await reset.click();
    await page.getByRole("heading", { name: "Master password reset" }).waitFor(SLOW);
    await page.getByText("Your vault is unlocked. Other devices were signed out: unlock them with your new master password.").waitFor();
    await page.getByText("Your old recovery code no longer works. Here is your new one.").waitFor();
    assert.equal((await page.getByLabel("Your Secret Key").textContent()).trim(), secretKey);
    resetCode = await readCodeCard(page, { secretKey, serverUrl: server.url });
    assert.notEqual(resetCode, settingsCode);
    await shoot(page, "reset-done");
    await page.getByText("I've saved my recovery code somewhere safe.").click();
    await page.getByRole("button", { name: "Open my vault" }).click();
    for (const title of ["Bank login", "Garage door"]) await page.getByRole("option", { name: new RegExp(title) }).first().waitFor(SLOW);
  });

  it("resets from the lock screen of the device the account was made on", async () => {
    const { page } = first;
    await page.keyboard.press("Control+l");
    await page.getByRole("heading", { name: "Unlock Obelin" }).waitFor();
    await shoot(page, "lock-forgot");
    await page.getByRole("button", { name: "Forgot master password?" }).click();
    await page.getByRole("heading", { name: "Reset your master password" }).waitFor();
    const email = page.getByLabel("Email", { exact: true });
    assert.equal(await email.inputValue(), EMAIL);
    assert.equal(await email.getAttribute("readonly"), "");
    assert.equal(await page.getByLabel("Server", { exact: true }).count(), 0);
    await page.getByLabel("Recovery code", { exact: true }).fill(resetCode);
    await page.getByLabel("New master password", { exact: true }).fill(THIRD_PASSWORD);
    await page.getByLabel("Confirm new master password").fill(THIRD_PASSWORD);
    await shoot(page, "reset-from-lock");
    await page.getByRole("button", { name: "Reset master password" }).click();
    await page.getByRole("heading", { name: "Master password reset" }).waitFor(SLOW);
    await page.getByText("I've saved my recovery code somewhere safe.").click();
    await page.getByRole("button", { name: "Open my vault" }).click();
    await page.getByRole("option", { name: /Garage door/ }).first().waitFor(SLOW);
  });

  it("hides the vaults not safe for travel and brings them back with the master password", async () => {
    const { page } = first;
    await openSettings(page);
    const travel = section(page, "Travel safety");
    const travelSwitch = travel.locator(".switch-label").getByText("Travel safety", { exact: true });
    await travel.scrollIntoViewIfNeeded();
    const personal = await automation(page, "defaultVault");
    const row = travel.getByRole("listitem", { name: personal.name });
    await row.getByText("Safe for travel").click();
    await row.getByRole("switch", { checked: true }).waitFor(SLOW);
    await shoot(page, "settings-travel");

    await travelSwitch.click();
    await page.getByText("Turn on travel safety? Vaults that aren't marked safe for travel will be removed from all your devices until you turn it off.").waitFor();
    await shoot(page, "settings-travel-on");
    await page.getByRole("button", { name: "Turn on travel safety" }).click();
    await travel.getByRole("listitem", { name: "Home" }).waitFor({ state: "detached", ...SLOW });
    await travel.getByRole("switch", { name: "Travel safety", checked: true }).waitFor();

    // This device forgot the vault and its items at the sync that followed; the server keeps them.
    const titles = async () => (await automation(page, "listItems")).map((i) => i.overview.title);
    assert.deepEqual(await titles(), ["Bank login"]);

    await travelSwitch.click();
    const off = page.getByRole("dialog", { name: "Turn off travel safety" });
    await off.getByLabel("Master password", { exact: true }).fill(PASSWORD);
    await off.getByRole("button", { name: "Turn off travel safety" }).click();
    await off.getByText("Wrong master password").waitFor(SLOW);
    await shoot(page, "settings-travel-off");
    await off.getByLabel("Master password", { exact: true }).fill(THIRD_PASSWORD);
    await off.getByRole("button", { name: "Turn off travel safety" }).click();
    await page.getByText("Travel safety is off. Your vaults are coming back.").waitFor(SLOW);
    await travel.getByRole("listitem", { name: "Home" }).waitFor(SLOW);

    assert.deepEqual((await titles()).sort(), ["Bank login", "Garage door"]);
  });
});

const noBrowser = !existsSync(join(dist, "index.html")) ? `no web build at ${dist}` : !existsSync(CHROMIUM) ? "chromium not installed" : false;

describe("recovery of a vault kept on this device only", { skip: noBrowser }, () => {
  let web;
  let profile;

  before(async () => {
    mkdirSync(screens, { recursive: true });
    web = await serveDirectory(dist);
    profile = await openProfile(WIDE);
  });

  after(async () => {
    await profile?.close();
    await web?.close();
  });

  it("makes a code in settings, then resets from the lock screen without any server", async () => {
    const { page } = profile;
    await page.goto(web.url + "/index.html");
    await page.getByRole("button", { name: "Create an account" }).click();
    await page.getByLabel("Email", { exact: true }).fill("local@example.com");
    await page.getByLabel("Master password", { exact: true }).fill(PASSWORD);
    await page.getByLabel("Confirm master password").fill(PASSWORD);
    await page.getByText("Keep my vault on this device").click();
    await page.getByText("I understand nobody").click();
    await page.getByText("I am at least 18").click();
    await page.getByRole("button", { name: "Create account" }).click();
    await page.getByRole("heading", { name: "Save your Secret Key" }).waitFor(SLOW);
    const localKey = (await page.getByLabel("Secret Key", { exact: true }).textContent()).trim();
    await page.getByText("I've saved my Secret Key somewhere safe.").click();
    await page.getByRole("button", { name: "Continue" }).click();
    // Skipping the offer opens the vault and makes no code.
    await page.getByRole("heading", { name: "Add a recovery code" }).waitFor();
    await shoot(page, "recovery-offer-local");
    await page.getByRole("button", { name: "Skip for now" }).click();
    await page.getByRole("heading", { name: "Your vault is empty" }).waitFor(SLOW);
    await page.waitForFunction(() => window.__obelinAutomation !== undefined);
    assert.equal((await automation(page, "state")).hasRecovery, false);
    const vault = await automation(page, "defaultVault");
    await automation(page, "saveItem", { vaultId: vault.id, overview: { category: "login", title: "Local shop" }, details: { fields: { username: "me", password: "pw" } } });

    await openSettings(page);
    const card = section(page, "Account recovery");
    await card.getByText(/^No recovery code yet\./).waitFor();
    const travel = section(page, "Travel safety");
    await travel.getByText(/Turn on sync to use it\.$/).waitFor();
    await card.scrollIntoViewIfNeeded();
    await shoot(page, "settings-recovery-local");
    await card.getByRole("button", { name: "Create recovery code…" }).click();
    const dialog = page.getByRole("dialog", { name: "Confirm master password" });
    await dialog.getByLabel("Master password", { exact: true }).fill(PASSWORD);
    await dialog.getByRole("button", { name: "Create recovery code" }).click();
    await card.getByText("I've saved my recovery code somewhere safe.").waitFor(SLOW);
    const code = await readCodeCard(page, { email: "local@example.com", secretKey: localKey, serverUrl: "none yet (stored on this device only)" });
    await card.getByText("I've saved my recovery code somewhere safe.").click();
    await card.getByRole("button", { name: "Done" }).click();
    await card.getByText(/^Your recovery code was made on /).waitFor();

    await page.keyboard.press("Control+l");
    await page.getByRole("heading", { name: "Unlock Obelin" }).waitFor();
    await shoot(page, "lock-forgot-local");
    await page.getByRole("button", { name: "Forgot master password?" }).click();
    await page.getByRole("heading", { name: "Reset your master password" }).waitFor();
    assert.equal(await page.getByLabel("Server", { exact: true }).count(), 0);
    assert.equal(await page.getByLabel("Email", { exact: true }).getAttribute("readonly"), "");
    await page.getByLabel("Recovery code", { exact: true }).fill(code);
    await page.getByLabel("New master password", { exact: true }).fill(NEW_PASSWORD);
    await page.getByLabel("Confirm new master password").fill(NEW_PASSWORD);
    await shoot(page, "reset-local");
    await page.getByRole("button", { name: "Reset master password" }).click();
    await page.getByRole("heading", { name: "Master password reset" }).waitFor(SLOW);
    await page.getByText("Your vault is unlocked with your new master password.").waitFor();
    const next = await readCodeCard(page, { email: "local@example.com", secretKey: localKey, serverUrl: "none yet (stored on this device only)" });
    assert.notEqual(next, code);
    await shoot(page, "reset-done-local");
    await page.getByText("I've saved my recovery code somewhere safe.").click();
    await page.getByRole("button", { name: "Open my vault" }).click();
    await page.getByRole("option", { name: /Local shop/ }).first().waitFor();

    // The used code opened the vault once; the new password unlocks it from now on.
    await page.keyboard.press("Control+l");
    await page.getByLabel("Master password", { exact: true }).fill(NEW_PASSWORD);
    await page.getByRole("button", { name: "Unlock", exact: true }).click();
    await page.getByRole("option", { name: /Local shop/ }).first().waitFor(SLOW);
  });
});
