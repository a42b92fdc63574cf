// The item screens in Chromium: the built web content with the mock native half against a
// real sync server. A login's life from creation with a generated password to purge, and
// the item view, editor and generator in both themes and layouts under
// build/e2e-artifacts/screens/.

import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { CHROMIUM, openProfile } from "./lib/chromium.mjs";
import { SyncServer, serverBuilt } from "./lib/server.mjs";
import { serveDirectory } from "./lib/static-server.mjs";
import { WIDE, automation, shootAll, screensDir as screens, webDist as dist } from "./lib/screens.mjs";

const PASSWORD = "correct horse battery staple";

const missing = !serverBuilt ? "obelin-server not built" : !existsSync(join(dist, "index.html")) ? `no web build at ${dist}` : !existsSync(CHROMIUM) ? "chromium not installed" : false;

describe("item screens", { skip: missing }, () => {
  let server;
  let web;
  let profile;
  let page;

  const notice = (text) => page.getByText(text).first().waitFor();
  // The item view's own buttons, apart from the frame's of the same name.
  const action = (name) => page.getByRole("toolbar", { name: "Item actions" }).getByRole("button", { name, exact: true });
  // A place in the sidebar (wide layout).
  const place = (name) => page.getByRole("navigation").getByRole("button", { name: new RegExp("^" + name) }).first();
  const items = () => automation(page, "listItems");

  /** Opens an item from the item list, or from the rows of the archive and trash views. */
  async function openFromList(title) {
    await page.getByRole("option", { name: new RegExp(title) }).or(page.locator(".collection-open", { hasText: title })).first().click();
    await page.getByRole("heading", { name: title, level: 2 }).waitFor();
  }

  async function add(draft) {
    const vault = await automation(page, "defaultVault");
    return automation(page, "saveItem", { ...draft, vaultId: vault.id });
  }

  before(async () => {
    mkdirSync(screens, { recursive: true });
    web = await serveDirectory(dist);
    server = await SyncServer.start({ allowOrigins: [web.url] });
    profile = await openProfile(WIDE);
    page = profile.page;
    await page.goto(web.url + "/index.html");
    await page.waitForFunction(() => window.__obelinAutomation !== undefined);
    await automation(page, "createAccount", { serverUrl: server.url, email: `items${Date.now()}@example.com`, password: PASSWORD });
    await page.getByRole("button", { name: "New item" }).first().waitFor();
  });

  after(async () => {
    await profile?.close();
    await web?.close();
    await server?.cleanup();
  });

  it("adds a login with a generated password, edits, favourites, archives, trashes, restores and purges it", async () => {
    await page.getByRole("button", { name: "New item" }).first().click();
    await page.getByLabel("Title").fill("Mail");
    await page.getByLabel("Username").fill("ann@example.com");
    await page.getByRole("button", { name: "Generate password" }).click();
    await page.getByLabel("Website 1").fill("https://www.mail.example/login");
    await page.getByRole("button", { name: "Save" }).click();
    await notice("Added to your vault");
    await page.getByRole("heading", { name: "Mail", level: 2 }).waitFor();
    let [item] = await items();
    assert.equal(String(item.details.fields.password).length, 20);
    await page.getByText("mail.example", { exact: true }).waitFor();

    await action("Edit").click();
    await page.getByRole("heading", { name: "Edit Mail" }).waitFor();
    await page.getByLabel("Username").fill("");
    await page.getByLabel("Tags").fill("work,,finance,");
    await page.getByRole("button", { name: "Save" }).click();
    await notice("Saved");
    [item] = await items();
    assert.equal(item.details.fields.username, undefined);
    assert.deepEqual(item.overview.tags, ["work", "finance"]);

    await action("Add to favorites").click();
    await notice("Added to favorites");
    await action("Remove from favorites").waitFor();

    await action("Archive").click();
    await notice("Archived Mail");
    [item] = await items();
    assert.equal(item.overview.archived, true);
    assert.equal(item.overview.favorite, true);

    await place("Archive").click();
    await openFromList("Mail");
    await action("Move to Trash").click();
    await notice("Moved to Trash");
    [item] = await items();
    assert.equal(item.trashed, true);

    await place("Trash").click();
    await page.getByRole("button", { name: "Restore" }).first().click();
    await notice("Restored Mail");
    [item] = await items();
    assert.equal(item.trashed, false);

    await place("Archive").click();
    await openFromList("Mail");
    await action("Move to Trash").click();
    await place("Trash").click();
    await page.getByRole("button", { name: "Delete Mail permanently" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: /Delete/ }).click();
    await notice("Deleted permanently");
    assert.deepEqual(await items(), []);
  });

  it("pictures the item view, the editor and the generator", async () => {
    const login = await add({
      overview: { category: "login", title: "Northwind Bank", urls: ["https://www.northwind.example/sign-in", "northwind-mobile.example"], tags: ["finance", "family"], favorite: true },
      details: {
        fields: { username: "ann.lee@example.com", password: "Tr0ub4dor&3-horse", totp: "JBSWY3DPEHPK3PXP", notes: "Branch: Elm Street\nAsk for Dana." },
        custom: [{ label: "Security question", value: "First pet: Biscuit", concealed: true }],
        passwordHistory: [{ value: "older-password", changedAt: "2026-11-02T09:30:00.000Z" }],
      },
    });
    await add({ overview: { category: "sshKey", title: "Build server key" }, details: { fields: { comment: "ann@build" } } });
    await add({ overview: { category: "api", title: "Payments API" }, details: { fields: { username: "svc-payments", hostname: "api.payments.example" } } });

    const toList = (layout) => (layout === "narrow" ? page.getByRole("button", { name: "Vault", exact: true }).click() : place("All vaults").click());

    await shootAll(page, "item-view", async (layout) => {
      await toList(layout);
      await openFromList(login.overview.title);
      await page.getByRole("button", { name: /Password history/ }).click();
    });

    for (const [title, screen] of [
      ["Northwind Bank", "item-editor-login"],
      ["Build server key", "item-editor-ssh-key"],
      ["Payments API", "item-editor-api"],
    ]) {
      await shootAll(page, screen, async (layout) => {
        await toList(layout);
        await openFromList(title);
        await action("Edit").click();
        await page.getByRole("heading", { name: "Edit " + title }).waitFor();
      });
      await page.getByRole("button", { name: "Cancel" }).click();
    }

    await shootAll(page, "item-editor-new", async (layout) => {
      await toList(layout);
      await page.getByRole("button", { name: "New item" }).first().click();
      await page.getByRole("button", { name: /Type/ }).click();
      await page.getByRole("option", { name: "Payment card" }).click();
    });
    await page.getByRole("button", { name: "Cancel" }).click();

    await shootAll(page, "generator", async (layout) => {
      await (layout === "narrow" ? page.getByRole("button", { name: "Generator", exact: true }) : place("Password generator")).click();
      await page.getByRole("heading", { name: "Password generator" }).waitFor();
    });
  });
});
