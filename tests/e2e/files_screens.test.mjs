// Attachments and "Import & export" in Chromium: the built web content with the mock native
// half against a real sync server. A CSV comes in through the empty list's "Import passwords",
// a 1Password export twice (the second time adds nothing), a file is attached, saved back
// byte for byte and removed, and a backup moves everything to a fresh account. Pictures go to
// build/e2e-artifacts/screens/.

import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { CHROMIUM, openProfile } from "./lib/chromium.mjs";
import { SyncServer, serverBuilt } from "./lib/server.mjs";
import { serveDirectory } from "./lib/static-server.mjs";
import { WIDE, automation, shootAll, screensDir as screens, webDist as dist } from "./lib/screens.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
// Shared reference data, read in place when it is there.
const onePux = resolve(here, "../../../shared/testdata/1pux/keepassxc-1PasswordExport.1pux");
const PASSWORD = "correct horse battery staple";
const BACKUP_PASSWORD = "backup password 42";

const missing = !serverBuilt ? "obelin-server not built" : !existsSync(join(dist, "index.html")) ? `no web build at ${dist}` : !existsSync(CHROMIUM) ? "chromium not installed" : false;

// Chrome's own export header and quoting.
const CHROME_CSV = [
  "name,url,username,password,note",
  "Mail,https://mail.example/login,ann@example.com,m41l-pass,",
  'Bank,https://www.bank.example/,ann,"p,w ""quoted""","line one\nline two"',
  ",https://shop.example/,ann.shopper,sh0p,",
  "",
].join("\n");

/** A window signed in to a new account of its own. */
async function openWindow(web, server, name) {
  const profile = await openProfile(WIDE);
  const { page } = profile;
  await page.goto(web.url + "/index.html");
  await page.waitForFunction(() => window.__obelinAutomation !== undefined);
  await automation(page, "createAccount", { serverUrl: server.url, email: `${name}${Date.now()}@example.com`, password: PASSWORD });
  await page.getByRole("button", { name: "New item" }).first().waitFor();
  return profile;
}

describe("file screens", { skip: missing }, () => {
  let server;
  let web;
  let first;
  let page;
  const attachment = randomBytes(3000);

  const notice = (text) => page.getByText(text).first().waitFor();
  const action = (name) => page.getByRole("toolbar", { name: "Item actions" }).getByRole("button", { name, exact: true });
  const place = (p, name) => p.getByRole("navigation").getByRole("button", { name: new RegExp("^" + name) }).first();
  const importCard = (p) => p.getByRole("region", { name: "Import from a file" });
  const exportCard = (p) => p.getByRole("region", { name: "Export encrypted backup" });
  const items = () => automation(page, "listItems");

  async function openItem(p, title) {
    await place(p, "All vaults").click();
    await p.getByRole("option", { name: new RegExp(title) }).first().click();
    await p.getByRole("heading", { name: title, level: 2 }).waitFor();
  }

  async function importFile(p, file, password) {
    const card = importCard(p);
    await card.getByLabel("File").setInputFiles(file);
    if (password !== undefined) await card.getByLabel("Backup password").fill(password);
    await card.getByRole("button", { name: "Import", exact: true }).click();
    return card.getByRole("status");
  }

  before(async () => {
    mkdirSync(screens, { recursive: true });
    web = await serveDirectory(dist);
    server = await SyncServer.start({ allowOrigins: [web.url] });
    first = await openWindow(web, server, "files");
    page = first.page;
  });

  after(async () => {
    await first?.close();
    await web?.close();
    await server?.cleanup();
  });

  it("imports a Chrome CSV from the empty list's Import passwords and sums it up", async () => {
    await page.getByRole("button", { name: "Import passwords" }).click();
    const field = importCard(page).getByLabel("File");
    await field.waitFor();
    assert.equal(await field.evaluate((el) => el === document.activeElement), true, "the file field has focus");

    const summary = await importFile(page, { name: "Chrome Passwords.csv", mimeType: "text/csv", buffer: Buffer.from(CHROME_CSV) });
    await summary.getByText("Imported 3 items.").waitFor();
    const imported = await items();
    assert.deepEqual(imported.map((i) => i.overview.title).sort(), ["Bank", "Mail", "shop.example"]);
    const bank = imported.find((i) => i.overview.title === "Bank");
    assert.equal(bank.details.fields.password, 'p,w "quoted"');
    assert.equal(bank.details.fields.notes, "line one\nline two");
    for (const title of ["Mail", "Bank", "shop.example"]) {
      await page.getByRole("option", { name: new RegExp(title) }).first().waitFor();
    }

    await shootAll(page, "settings-import", async (layout) => {
      if (layout === "narrow") await page.getByRole("button", { name: "Settings", exact: true }).click();
      await importCard(page).scrollIntoViewIfNeeded();
    });
  });

  it("imports a 1Password export, and a second time adds nothing", { skip: existsSync(onePux) ? false : "no shared 1PUX sample" }, async () => {
    const before = (await items()).length;
    const file = { name: "export.1pux", mimeType: "application/zip", buffer: readFileSync(onePux) };
    let summary = await importFile(page, file);
    await summary.getByText("Import finished").waitFor();
    const added = (await items()).length - before;
    assert.ok(added > 0, "the export brought items");
    summary = await importFile(page, file);
    await summary.getByText("Imported 0 items.").waitFor();
    await summary.getByText(/already in your vault/).waitFor();
    assert.equal((await items()).length, before + added);
  });

  it("attaches a file in the editor (chosen and dropped), saves it back byte for byte, and removes it", async () => {
    await openItem(page, "Mail");
    await action("Edit").click();
    await page.getByLabel("Choose files to attach").setInputFiles({ name: "keys.bin", mimeType: "application/octet-stream", buffer: attachment });
    // A file dropped anywhere on the window joins too.
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.items.add(new File(["dropped text"], "dropped.txt", { type: "text/plain" }));
      window.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    await page.getByText("dropped.txt").waitFor();
    await shootAll(page, "item-editor-attachments", async () => {
      await page.getByText("keys.bin").scrollIntoViewIfNeeded();
    });
    await page.getByRole("button", { name: "Save" }).click();
    await notice("Saved");
    await page.getByRole("heading", { name: "Edit Mail" }).waitFor({ state: "detached" });

    await page.getByText("keys.bin").waitFor();
    await page.getByText("2.9 KB", { exact: true }).waitFor();
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Save keys.bin" }).click()]);
    assert.equal(download.suggestedFilename(), "keys.bin");
    assert.deepEqual(readFileSync(await download.path()), attachment);
    await shootAll(page, "item-view-attachments", async (layout) => {
      if (layout === "narrow") {
        await page.getByRole("button", { name: "Vault", exact: true }).click();
        await page.getByRole("option", { name: /Mail/ }).first().click();
      } else {
        await openItem(page, "Mail");
      }
      await page.getByText("keys.bin").scrollIntoViewIfNeeded();
    });

    await page.getByRole("button", { name: "Remove dropped.txt" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Remove file" }).click();
    await notice("Removed dropped.txt");
    await page.getByText("dropped.txt").waitFor({ state: "detached" });
    const mail = (await items()).find((i) => i.overview.title === "Mail");
    assert.deepEqual(mail.details.attachments.map((a) => a.name), ["keys.bin"]);
  });

  it("exports a backup and imports it, file included, into a fresh account", async () => {
    await place(page, "Settings").click();
    const card = exportCard(page);
    await card.getByLabel("Backup password").fill(BACKUP_PASSWORD);
    const [download] = await Promise.all([page.waitForEvent("download"), card.getByRole("button", { name: "Download backup" }).click()]);
    assert.match(download.suggestedFilename(), /^obelin-backup-\d{4}-\d{2}-\d{2}\.json$/);
    const backup = readFileSync(await download.path());
    assert.equal(JSON.parse(backup.toString("utf8")).format, "obelin-export");
    const exported = (await items()).filter((i) => !i.trashed);

    const second = await openWindow(web, server, "fresh");
    try {
      const p = second.page;
      await p.getByRole("button", { name: "Import passwords" }).click();
      let summary = await importFile(p, { name: download.suggestedFilename(), mimeType: "application/json", buffer: backup }, "not the password");
      await p.getByText("Wrong export password").waitFor();
      summary = await importFile(p, { name: download.suggestedFilename(), mimeType: "application/json", buffer: backup }, BACKUP_PASSWORD);
      await summary.getByText(`Imported ${exported.length} items.`).waitFor();
      const arrived = await automation(p, "listItems");
      assert.deepEqual(arrived.map((i) => i.overview.title).sort(), exported.map((i) => i.overview.title).sort());

      await openItem(p, "Mail");
      const [copy] = await Promise.all([p.waitForEvent("download"), p.getByRole("button", { name: "Save keys.bin" }).click()]);
      assert.deepEqual(readFileSync(await copy.path()), attachment);
    } finally {
      await second.close();
    }
  });
});
