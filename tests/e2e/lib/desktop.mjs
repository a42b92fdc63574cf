// Starts the real desktop program under WebDriver with its own data, runtime
// and home folders, and offers what the tests need around it.

import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, chmodSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { WebDriver } from "./webdriver.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
export const obelinBin = process.env.OBELIN_BIN ?? resolve(here, "../../../build/bin/obelin");
export const artifactsDir = process.env.OBELIN_E2E_ARTIFACTS ?? resolve(here, "../artifacts");

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(check, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// The socket name the desktop uses for the given environment.
export function pipePath(env) {
  const user = (env.USERNAME ?? env.USER ?? "user").replace(/[^A-Za-z0-9]/g, "") || "user";
  let suffix = "";
  if (env.OBELIN_DATA_DIR !== undefined) {
    let h = 0n;
    for (const b of Buffer.from(env.OBELIN_DATA_DIR, "utf8")) {
      h = (h * 31n + BigInt(b)) & 0xffffffffffffffffn;
    }
    suffix = `-${h.toString(16)}`;
  }
  return join(env.XDG_RUNTIME_DIR, `obelin-${user}${suffix}`);
}

// How a child process ends: its exit code, or the signal that ended it.
export function exitOf(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  }
  return new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
}

function ended(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1]?.startsWith("Z") ?? true;
  } catch {
    return true;
  }
}

function killQuietly(pid) {
  try {
    process.kill(pid, "SIGKILL");
  } catch {
    // already gone
  }
}

export class Desktop {
  // drawAsInUse: the program draws as it does in use, without compositing; WebDriver can then
  // take no screenshots, so only benchmarks ask for it.
  static async start({ drawAsInUse = false } = {}) {
    const root = mkdtempSync(join(tmpdir(), "obelin-e2e-"));
    const dirs = { data: join(root, "data"), run: join(root, "run"), home: join(root, "home") };
    for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true });
    chmodSync(dirs.run, 0o700);
    const env = {
      ...process.env,
      OBELIN_DATA_DIR: dirs.data,
      XDG_RUNTIME_DIR: dirs.run,
      HOME: dirs.home,
      XDG_CONFIG_HOME: join(dirs.home, ".config"),
      XDG_DATA_HOME: join(dirs.home, ".local/share"),
      XDG_CACHE_HOME: join(dirs.home, ".cache"),
    };
    if (drawAsInUse) env.OBELIN_DRAW_AS_IN_USE = "1";
    const desktop = new Desktop(root, dirs, env);
    await desktop.launch();
    return desktop;
  }

  constructor(root, dirs, env) {
    this.root = root;
    this.dirs = dirs;
    this.env = env;
    this.driver = null;
  }

  async launch() {
    const started = Date.now();
    this.driver = await WebDriver.start(this.env);
    await this.driver.newSession(obelinBin);
    this.handles = await waitFor(async () => {
      const found = await this.driver.windows();
      return found.main && found.quick ? found : null;
    }, "both windows", 20000);
    this.launchMs = Date.now() - started;
  }

  async stop() {
    if (!this.driver) return;
    const program = this.programProcesses();
    await this.driver.stop();
    this.driver = null;
    // The driver asks the program to end. One left running would hold the driver's output
    // pipe open, and with it this process.
    try {
      await waitFor(() => program.every(ended), "the program to end", 3000);
    } catch {
      for (const pid of program) killQuietly(pid);
      await waitFor(() => program.every(ended), "the program to be killed");
    }
  }

  async cleanup() {
    await this.stop();
    rmSync(this.root, { recursive: true, force: true });
  }

  // Runs an async function body in one of the two windows.
  async in(window, body, ...args) {
    await this.driver.switchTo(this.handles[window]);
    return this.driver.run(body, ...args);
  }

  // Calls one of the vault engine's operations that the page offers to automation.
  async automation(name, ...args) {
    await waitFor(async () => (await this.in("main", "return window.__obelinAutomation !== undefined;")).value, "the vault engine");
    const result = await this.in("main", "return await window.__obelinAutomation[args[0]](...args.slice(1));", name, ...args);
    if (!result.ok) throw new Error(`${name}: ${result.error}`);
    return result.value;
  }

  // SIGKILL for the program and every process it started, all at once, as a crash or a
  // power cut would leave them; the driver's session ends with it.
  async crash() {
    const program = this.programProcesses();
    for (const pid of program) killQuietly(pid);
    this.driver.child.kill("SIGKILL");
    this.driver = null;
    await waitFor(() => program.every(ended), "the killed processes to go");
  }

  // The program the driver started and every process under it.
  programProcesses() {
    const tree = (pid) => {
      const children = spawnSync("pgrep", ["-P", String(pid)], { encoding: "utf8" }).stdout.split("\n").filter(Boolean);
      return [pid, ...children.flatMap((child) => tree(Number(child)))];
    };
    return tree(this.driver.child.pid).slice(1);
  }

  invoke(window, cmd, args) {
    return this.in(window, "return await window.__obelin.invoke(args[0], args[1]);", cmd, args);
  }

  // Runs the program again, as a second launch or a companion role.
  runProgram(args, input) {
    return new Promise((resolvePromise) => {
      const child = spawn(obelinBin, args, { env: this.env, stdio: ["pipe", "pipe", "pipe"] });
      let stdout = "";
      let stderr = "";
      child.stdout.on("data", (d) => (stdout += d));
      child.stderr.on("data", (d) => (stderr += d));
      child.on("close", (status) => resolvePromise({ status, stdout, stderr }));
      if (input !== undefined) child.stdin.end(input);
      else child.stdin.end();
    });
  }

  // Visible top-level X windows with exactly this title.
  visibleWindows(title) {
    const r = spawnSync("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], {
      env: this.env,
      encoding: "utf8",
    });
    return r.stdout.split("\n").filter(Boolean);
  }

  // Asks the window manager to close the window, as its close button does.
  closeWindow(title) {
    spawnSync("wmctrl", ["-F", "-c", title], { env: this.env });
  }
}
