// A real MCP client (the official SDK over stdio) against `obelin --mcp`,
// with no desktop application running.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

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
