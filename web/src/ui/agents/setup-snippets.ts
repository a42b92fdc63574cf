/** The lines that register Obelin's agent server with an agent host, for this program file. */
export interface SetupSnippet {
  label: string;
  text: string;
  hint: string;
}

export function setupSnippets(exePath: string, os: string): SetupSnippet[] {
  const desktopConfig = { mcpServers: { obelin: { command: exePath, args: ["--mcp"] } } };
  return [
    {
      label: "Claude Code",
      text: `claude mcp add obelin -- "${exePath}" --mcp`,
      hint:
        os === "windows" ? "Run this in PowerShell or Command Prompt." : "Run this in Terminal.",
    },
    {
      label: "Claude Desktop",
      text: JSON.stringify(desktopConfig, null, 2),
      hint: 'In Claude Desktop: Settings > Developer > Edit Config, then add this to claude_desktop_config.json (merge it into any "mcpServers" you already have) and restart Claude.',
    },
  ];
}
