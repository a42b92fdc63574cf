// The sharing screens in Chromium between two accounts on one real sync server: a vault shared
// after comparing fingerprints, accepted on the other side, a share link opened by the server's
// own viewer page within its view limit, and a member removed with a new key. Pictures of the
// Sharing and Vaults settings, the people dialog and the share panel go to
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

describe("sharing screens", { skip: missing }, () => {
  let server;
  let web;
  const people = {};
  const stamp = Date.now();

  async function account(name) {
    const profile = await openProfile(WIDE);
    const page = profile.page;
    const email = `${name}${stamp}@example.com`;
    await page.goto(web.url + "/index.html");
    await page.waitForFunction(() => window.__obelinAutomation !== undefined);
    await automation(page, "createAccount", { serverUrl: server.url, email, password: PASSWORD });
    await page.getByRole("button", { name: "New item" }).first().waitFor();
    return { profile, page, email };
  }

  const notice = (page, text) => page.locator(".notice", { hasText: text }).first().waitFor();
  const place = (page, name) => page.getByRole("navigation").getByRole("button", { name: new RegExp("^" + name) }).first();
  /** Settings, opened afresh so its sections read the server again. */
  async function openSettings(page, layout = "wide") {
    if (layout === "narrow") {
      await page.getByRole("button", { name: "Vault", exact: true }).click();
      await page.getByRole("button", { name: "Settings", exact: true }).click();
    } else {
      await place(page, "All vaults").click();
      await place(page, "Settings").click();
    }
    await page.getByRole("heading", { name: "Settings", level: 1 }).waitFor();
  }
  const myFingerprint = async (page) => {
    const code = page.getByLabel("Your sharing fingerprint");
    await code.waitFor();
    return (await code.textContent()).trim();
  };

  before(async () => {
    mkdirSync(screens, { recursive: true });
    web = await serveDirectory(dist);
    server = await SyncServer.start({ allowOrigins: [web.url] });
    people.ann = await account("ann");
    people.bo = await account("bo");
  });

  after(async () => {
    await people.ann?.profile.close();
    await people.bo?.profile.close();
    await web?.close();
    await server?.cleanup();
  });

  it("shares a vault after comparing fingerprints, and the other side accepts and reads it", async () => {
    const { ann, bo } = people;
    await openSettings(bo.page);
    const boPrint = await myFingerprint(bo.page);
    assert.match(boPrint, /^[0-9a-f]{4}( [0-9a-f]{4}){7}$/);
    await bo.page.getByText("No pending invitations.").waitFor();
    await shootAll(bo.page, "settings-sharing-empty", async (layout) => {
      await openSettings(bo.page, layout);
      await bo.page.getByText("No pending invitations.").scrollIntoViewIfNeeded();
    });

    await openSettings(ann.page);
    const annPrint = await myFingerprint(ann.page);
    await ann.page.getByRole("button", { name: "New vault" }).click();
    await ann.page.getByLabel("Vault name").fill("Team");
    await ann.page.getByRole("button", { name: "Create vault" }).click();
    await notice(ann.page, "Created Team");
    const vaults = await ann.page.evaluate(async () => {
      const cache = await window.__obelinAutomation.engine.loadCache();
      return cache.vaults.map((v) => v.id);
    });
    const personal = (await automation(ann.page, "defaultVault")).id;
    const teamId = vaults.find((id) => id !== personal);
    assert.ok(teamId);
    await automation(ann.page, "saveItem", {
      vaultId: teamId,
      overview: { category: "login", title: "Team wiki", urls: ["https://wiki.example/login"] },
      details: { fields: { username: "team@wiki.example", password: "wiki-Pa55-word", recoveryCodes: "never-1 never-2" } },
    });
    await automation(ann.page, "sync");

    await ann.page.getByRole("button", { name: "People in Team" }).click();
    const dialog = ann.page.getByRole("dialog", { name: "People in Team" });
    await dialog.getByLabel("Email").fill(bo.email);
    await dialog.getByRole("button", { name: "Find" }).click();
    await dialog.getByText(`Ask ${bo.email} to read you their sharing fingerprint`).waitFor();
    const invite = dialog.getByRole("button", { name: `Invite ${bo.email}` });
    assert.equal(await invite.isDisabled(), true, "no invitation before the fingerprint is compared");
    await dialog.getByLabel("Fingerprint they read to you").fill("0000 1111");
    await dialog.getByText("That fingerprint doesn't match their key").waitFor();
    assert.equal(await invite.isDisabled(), true);
    await dialog.getByLabel("Fingerprint they read to you").fill(boPrint.toUpperCase().replace(/ /g, "-"));
    await dialog.getByText("Fingerprints match").waitFor();
    await shootAll(ann.page, "settings-vault-people-invite", async () => {});
    await invite.click();
    await notice(ann.page, `Invitation sent to ${bo.email}`);
    await dialog.getByText("Hasn’t accepted yet").waitFor();
    await dialog.getByRole("button", { name: "Done" }).click();

    await openSettings(bo.page);
    const card = bo.page.getByRole("listitem", { name: "Invitation to Team" });
    await card.getByText(`From ${ann.email}`).waitFor();
    await card.getByText(annPrint).waitFor();
    const accept = card.getByRole("button", { name: "Accept" });
    assert.equal(await accept.isDisabled(), true, "no accepting before the inviter's fingerprint is compared");
    const compare = async () => {
      await card.getByLabel("Fingerprint they read to you").fill(annPrint);
      await card.getByText("Fingerprints match").waitFor();
      await card.scrollIntoViewIfNeeded();
    };
    await shootAll(bo.page, "settings-sharing-invitation", compare);
    await compare();
    await accept.click();
    await notice(bo.page, "You joined Team");
    await bo.page.getByText("No pending invitations.").waitFor();
    const boItems = await automation(bo.page, "listItems");
    assert.deepEqual(boItems.filter((i) => i.vaultId === teamId).map((i) => i.overview.title), ["Team wiki"]);
    await place(bo.page, "All vaults").click();
    await bo.page.getByRole("option", { name: /Team wiki/ }).click();
    await bo.page.getByRole("heading", { name: "Team wiki", level: 2 }).waitFor();
    await bo.page.getByText("team@wiki.example").first().waitFor();
    await openSettings(bo.page);
    await bo.page.getByRole("button", { name: "Leave Team" }).waitFor();
    assert.equal(await bo.page.getByRole("button", { name: "Rename Team" }).count(), 0, "only managers rename");
    await shootAll(bo.page, "settings-vaults-member", async (layout) => {
      await openSettings(bo.page, layout);
      await bo.page.getByRole("button", { name: "Leave Team" }).scrollIntoViewIfNeeded();
    });

    // Both sides now hold each other's keys as confirmed contacts.
    await automation(ann.page, "sync");
    await openSettings(ann.page);
    const row = ann.page.getByRole("listitem").filter({ hasText: "Team" }).filter({ hasText: "Shared" });
    await row.first().waitFor();
    await ann.page.getByRole("button", { name: "People in Team" }).click();
    const member = dialog.getByRole("listitem", { name: bo.email });
    await member.getByText("Fingerprint confirmed").waitFor();
    await shootAll(ann.page, "settings-vault-people", async () => {});
    await dialog.getByRole("button", { name: "Done" }).click();
    await shootAll(ann.page, "settings-vaults", async (layout) => {
      await openSettings(ann.page, layout);
      await ann.page.getByRole("heading", { name: "Vaults", level: 2 }).scrollIntoViewIfNeeded();
    });
  });

  it("makes a share link the server's viewer page opens once, never sending the key", async () => {
    const { ann } = people;
    const sent = [];
    ann.page.on("request", (request) => {
      if (request.method() === "POST" && new URL(request.url()).pathname === "/v1/shares") sent.push(request.postData() ?? "");
    });
    await place(ann.page, "All vaults").click();
    await ann.page.getByRole("option", { name: /Team wiki/ }).click();
    await ann.page.getByRole("toolbar", { name: "Item actions" }).getByRole("button", { name: "Share…" }).click();
    const panel = ann.page.getByRole("dialog", { name: "Share Team wiki" });
    await panel.getByText("No links to this item yet.").waitFor();
    await shootAll(ann.page, "share-panel", async () => {});
    await panel.getByRole("button", { name: "Create link" }).click();
    const field = panel.getByRole("textbox", { name: "Share link" });
    await field.waitFor();
    const link = await field.inputValue();
    assert.ok(link.startsWith(server.url + "/s/#"), link);
    const key = link.split(".").pop();
    assert.equal(sent.length, 1);
    assert.ok(!sent[0].includes(key), "the link's key stays out of the request");
    assert.ok(!sent[0].includes("wiki-Pa55-word"), "only ciphertext reaches the server");
    await panel.getByText("0 of 1 view used").waitFor();
    await shootAll(ann.page, "share-panel-created", async () => {});
    await panel.getByRole("button", { name: "Done" }).click();

    const viewer = await ann.profile.context.newPage();
    await viewer.goto(link);
    await viewer.getByText("Team wiki").first().waitFor();
    await viewer.getByText("team@wiki.example").waitFor();
    assert.equal(await viewer.getByText("never-1").count(), 0, "recovery codes never go in a link");
    await viewer.close();
    // The viewer drops the key from its address, so a second visit is the link opened again.
    const again = await ann.profile.context.newPage();
    await again.goto(link);
    await again.getByText("This link has reached its view limit").waitFor();
    assert.equal(await again.getByText("team@wiki.example").count(), 0);
    await again.close();

    await openSettings(ann.page);
    const listed = ann.page.getByRole("list", { name: "Share links" }).getByRole("listitem").filter({ hasText: "Team wiki" });
    await listed.getByText(/1 of 1 view used/).waitFor();
    await shootAll(ann.page, "settings-sharing-links", async (layout) => {
      await openSettings(ann.page, layout);
      await ann.page.getByRole("list", { name: "Share links" }).scrollIntoViewIfNeeded();
    });
    await listed.getByRole("button", { name: "Remove" }).click();
    await notice(ann.page, "Link removed");
    await ann.page.getByText("You haven’t shared any items by link.").waitFor();
  });

  it("removes a member with a new key that they don't get", async () => {
    const { ann, bo } = people;
    await openSettings(ann.page);
    await ann.page.getByRole("button", { name: "People in Team" }).click();
    const dialog = ann.page.getByRole("dialog", { name: "People in Team" });
    await dialog.getByRole("button", { name: `Remove ${bo.email}` }).click();
    await ann.page.getByRole("alertdialog").getByRole("button", { name: "Remove" }).click();
    await notice(ann.page, `Removed ${bo.email}`);
    await dialog.getByRole("listitem", { name: bo.email }).waitFor({ state: "detached" });
    await dialog.getByRole("button", { name: "Done" }).click();

    await automation(bo.page, "sync");
    const left = await automation(bo.page, "listItems");
    assert.equal(left.filter((i) => i.overview.title === "Team wiki").length, 0);
  });
});
