// The vault engine in the real program: a change that resolved is on disk, so a
// crash a second later loses neither the item nor its place in the outbox.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { Desktop, sleep, waitFor } from "./lib/desktop.mjs";
import { SyncServer, serverBuilt } from "./lib/server.mjs";

const PASSWORD = "correct horse battery staple";

describe("vault store", { skip: !serverBuilt && "obelin-server not built" }, () => {
  let desktop;
  let server;

  before(async () => {
    server = await SyncServer.start();
    desktop = await Desktop.start();
  });

  after(async () => {
    await desktop?.cleanup();
    await server?.cleanup();
  });

  it("keeps a saved item and its outbox entry through SIGKILL and syncs them after the restart", async () => {
    await desktop.automation("createAccount", { serverUrl: server.url, email: "crash@example.com", password: PASSWORD });
    const vault = await desktop.automation("defaultVault");
    // With the server away the create has to wait in the outbox.
    await server.stop();
    const saved = await desktop.automation("saveItem", {
      vaultId: vault.id,
      overview: { category: "login", title: "Saved before the crash", urls: ["https://example.com"] },
      details: { fields: { username: "me@example.com", password: "s3cret!" } },
    });
    await sleep(1000);
    await desktop.crash();

    await desktop.launch();
    const state = await desktop.automation("state");
    assert.equal(state.status, "locked");
    assert.equal(state.pending, 1);
    assert.deepEqual(
      (await desktop.automation("outbox")).map((entry) => [entry.kind, entry.itemId]),
      [["create", saved.id]],
    );

    await server.restart();
    await desktop.automation("unlock", PASSWORD);
    const items = await desktop.automation("listItems");
    assert.deepEqual(
      items.map((item) => [item.id, item.overview.title, item.details.fields.password]),
      [[saved.id, "Saved before the crash", "s3cret!"]],
    );
    await waitFor(async () => {
      const now = await desktop.automation("state");
      return now.pending === 0 && !now.syncing && now.syncError === null;
    }, "the outbox to be sent");
    const [synced] = await desktop.automation("listItems");
    assert.equal(synced.pending, false);
    assert.ok(synced.version > 0, "the server gave the item a version");
  });
});
