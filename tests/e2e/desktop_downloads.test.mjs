// Files the vault window hands over (attachments, backups, the Recovery Kit) leave it as
// object URLs: in the real program each asks in the system's save dialog where to go, and
// nothing is written when the dialog is cancelled.

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { Desktop, waitFor } from "./lib/desktop.mjs";

const DIALOG = "Save a copy";
// The file chooser keeps its own preferences; without a session bus, in memory.
process.env.GSETTINGS_BACKEND = "memory";

// What the screens do to save a file: an object URL of the page's own and a download link.
const SAVE = `
  const blob = new Blob([args[0]], { type: "application/octet-stream" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = args[1];
  document.body.append(link);
  link.click();
  link.remove();
  return link.href;
`;

function xdotool(env, ...args) {
  return spawnSync("xdotool", args, { env, encoding: "utf8" });
}

const dialogWindow = (env) => xdotool(env, "search", "--name", DIALOG).stdout.trim().split("\n")[0] ?? "";

async function answerDialog(env, keys) {
  await waitFor(() => dialogWindow(env) !== "", "the save dialog", 15000);
  const id = dialogWindow(env);
  xdotool(env, "windowactivate", "--sync", id);
  for (const step of keys) {
    if (step.type !== undefined) xdotool(env, "type", "--delay", "20", step.type);
    else xdotool(env, "key", step.key);
  }
  await waitFor(() => dialogWindow(env) === "", "the save dialog to close", 15000);
}

describe("saving a file from the vault window", () => {
  let desktop;

  before(async () => {
    desktop = await Desktop.start();
  });

  after(async () => {
    await desktop?.cleanup();
  });

  it("asks where to save, writes the bytes there, and writes nothing when cancelled", async () => {
    const saved = join(desktop.root, "kept.txt");
    const href = await desktop.in("main", SAVE, "the file's bytes\n", "suggested.txt");
    assert.ok(href.ok && href.value.startsWith("blob:obelin://app/"), JSON.stringify(href));
    await answerDialog(desktop.env, [{ key: "ctrl+a" }, { type: saved }, { key: "Return" }]);
    await waitFor(() => existsSync(saved) && readFileSync(saved, "utf8") === "the file's bytes\n", "the saved file", 15000);

    await desktop.in("main", SAVE, "not wanted", "cancelled.txt");
    await answerDialog(desktop.env, [{ key: "Escape" }]);
    const found = spawnSync("find", [desktop.root, "-name", "cancelled.txt*"], { encoding: "utf8" }).stdout.trim();
    assert.equal(found, "", "a cancelled save wrote a file");
  });
});
