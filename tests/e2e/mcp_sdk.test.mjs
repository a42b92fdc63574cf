// A real MCP client (the official SDK over stdio) against `obelin --mcp`,
// first with no desktop application running, then with one.
import { after, before, describe, it, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { Desktop, waitFor } from "./lib/desktop.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const program = process.env.OBELIN_BIN ?? resolve(here, "../../build/bin/obelin");

test("an SDK client initializes, lists nine tools and learns Obelin isn't running", async () => {
  const root = mkdtempSync(join(tmpdir(), "obelin-mcp-"));
  const transport = new StdioClientTransport({
    command: program,
    args: ["--mcp"],
    env: {
      OBELIN_DATA_DIR: join(root, "data"),
      XDG_RUNTIME_DIR: root,
      LANG: process.env.LANG ?? "C.UTF-8",
    },
    stderr: "pipe",
  });
  const client = new Client({ name: "obelin-e2e", version: "1.0.0" });
  try {
    await client.connect(transport);
    assert.deepEqual(client.getServerVersion(), { name: "obelin", title: "Obelin", version: "1.0.6" });
    assert.match(client.getInstructions() ?? "", /^Obelin is the user's password manager\./);

    const { tools } = await client.listTools();
    assert.deepEqual(
      tools.map((t) => t.name),
      [
        "obelin_status",
        "obelin_request_access",
        "obelin_fill",
        "obelin_release",
        "obelin_request_session",
        "obelin_create_account",
        "obelin_account_context",
        "obelin_write_note",
        "obelin_end_session",
      ],
    );
    assert.equal(tools[0].annotations?.readOnlyHint, true);

    const status = await client.callTool({ name: "obelin_status", arguments: {} });
    assert.equal(status.isError, true);
    assert.deepEqual(status.content, [
      { type: "text", text: "Obelin isn't running. Open the Obelin app and try again." },
    ]);
  } finally {
    await client.close();
    rmSync(root, { recursive: true, force: true });
  }
});

// The same client against the running desktop: what an agent meets on a system that
// can verify neither the browser link nor an app's developer.
describe("an SDK client with the desktop running", () => {
  const OFF =
    'AI agent sign-ins are turned off in Obelin. Ask the user to open Obelin > Settings > AI agents and turn on "Let AI agents request sign-ins".';
  const NOT_HERE = "blocked: not available on this system";
  let desktop;

  before(async () => {
    desktop = await Desktop.start();
  });

  after(async () => {
    await desktop?.cleanup();
  });

  async function connect() {
    const transport = new StdioClientTransport({ command: program, args: ["--mcp"], env: desktop.env, stderr: "pipe" });
    const client = new Client({ name: "obelin-e2e", version: "1.0.0" });
    await client.connect(transport);
    return client;
  }

  // A tool's answer: the object it reported, or the error text.
  async function call(client, name, args) {
    const result = await client.callTool({ name, arguments: args });
    const text = result.content[0].text;
    return result.isError ? { error: text } : JSON.parse(text);
  }

  async function native(cmd, args) {
    const reply = await desktop.invoke("main", cmd, args);
    assert.equal(reply.ok, true, JSON.stringify(reply));
    return reply.value;
  }

  const request = (target) => ({ goal: "Check the order status", reason: "The user asked me to", ...target });

  it("reports the vault, refuses while off, and is told what this system can't verify", async () => {
    const client = await connect();
    try {
      await waitFor(async () => (await call(client, "obelin_status", {})).vault === "no-account", "the vault window");
      assert.deepEqual(await call(client, "obelin_status", {}), {
        app: "running",
        vault: "no-account",
        agentsEnabled: false,
        browserConnected: false,
        websiteSignIns: false,
        appSignIns: false,
      });
      await desktop.automation("createAccount", { serverUrl: null, email: "agents@example.com", password: "correct horse battery staple 42" });
      await waitFor(async () => (await call(client, "obelin_status", {})).vault === "unlocked", "the unlocked vault");

      // Off is checked before the arguments.
      const disabled = { status: "disabled", message: OFF };
      assert.deepEqual(await call(client, "obelin_request_access", request({ url: "https://shop.example" })), disabled);
      assert.deepEqual(await call(client, "obelin_request_access", {}), disabled);
      assert.deepEqual(await call(client, "obelin_account_context", { sessionId: "s_1", url: "https://shop.example" }), { error: OFF });

      assert.equal(await native("agent_set_enabled", { enabled: true }), null);
      assert.deepEqual(await call(client, "obelin_request_access", request({ url: "https://shop.example/login" })), {
        status: "unavailable",
        message: "Obelin can't verify the browser link on this system yet, so agents can't sign in to websites here.",
      });
      assert.deepEqual(await call(client, "obelin_request_access", request({ app: { name: "Ledger", exe: "ledger" } })), {
        status: "unavailable",
        message: "Obelin can't check who made an app on this system yet, so agents can't sign in to desktop apps here.",
      });
      const blocked = await call(client, "obelin_request_access", request({ app: { exe: "xterm" } }));
      assert.match(blocked.error, /^Obelin won't type passwords into browsers, terminals/);
      assert.deepEqual(await call(client, "obelin_account_context", { sessionId: "s_1", url: "https://shop.example" }), {
        error: "Unknown or expired session. Ask for one again with obelin_request_session.",
      });

      const { grants, sessions, activity } = await native("agent_overview");
      assert.deepEqual([grants, sessions], [[], []]);
      assert.deepEqual(
        activity.map((entry) => [entry.action, entry.result]),
        [
          ["request", NOT_HERE],
          ["request", NOT_HERE],
          ["settings", "agent sign-ins turned on"],
          ["request", "blocked: agent sign-ins are off"],
          ["request", "blocked: agent sign-ins are off"],
        ],
      );
      assert.equal(activity[2].client, "You");
      assert.match(activity[0].client, /obelin-e2e/);
      assert.match(activity[1].target, /shop\.example/);
      for (let i = 1; i < activity.length; i++) assert.ok(activity[i - 1].atMs >= activity[i].atMs);
    } finally {
      await client.close();
    }
  });

  it("keeps the setting across a restart, and nothing else", async () => {
    assert.equal(readFileSync(join(desktop.dirs.data, "agents.json"), "utf8"), '{"enabled":true}');
    await desktop.stop();
    await desktop.launch();
    const settings = await native("agent_settings");
    assert.equal(settings.enabled, true);
    assert.deepEqual([settings.websites, settings.apps], [false, false]);
    assert.deepEqual(await native("agent_overview"), { grants: [], sessions: [], activity: [] });
    const client = await connect();
    try {
      await waitFor(async () => (await call(client, "obelin_status", {})).vault === "locked", "the locked vault");
      assert.equal((await call(client, "obelin_status", {})).agentsEnabled, true);
    } finally {
      await client.close();
    }
  });
});
