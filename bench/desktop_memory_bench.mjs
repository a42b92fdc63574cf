// Obelin beside KeePassXC on the same display, in one run: start → window shown (managed and
// viewable), start → window painted (its pixels no longer one flat colour), and whole-program
// PSS once start has settled (every process of the program's tree, WebKit's included).
//   tests/e2e/with-display.sh node bench/desktop_memory_bench.mjs
// OBELIN_BIN names the program (default build/bin/obelin), RUNS the starts per program (5);
// OBELIN_BASELINE_BIN adds another build (say, the main branch's) to the same alternating runs;
// the bare WebKitGTK window (build/bin/obelin-webkit-floor, or WEBKIT_FLOOR_BIN) joins them
// when it is built, as the floor under any WebKitGTK program.
// Each start gets fresh home, data, cache and runtime folders. The painted time needs
// python3 with GObject introspection (python3-gi); without it only the shown time is printed.

import { spawn, spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const obelinBin = process.env.OBELIN_BIN ?? resolve(here, "../build/bin/obelin");
const runs = Number(process.env.RUNS ?? 5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

if (!process.env.DISPLAY) {
  console.error("no DISPLAY: run under tests/e2e/with-display.sh");
  process.exit(2);
}

function which(name) {
  const r = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
  return r.status === 0 ? r.stdout.trim() : null;
}

// ---- processes -------------------------------------------------------------------------------

function parentOf(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ")[1]);
  } catch {
    return -1;
  }
}

function nameOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
}

// The process and all its descendants.
function tree(root) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (/^\d+$/.test(entry)) parents.set(Number(entry), parentOf(Number(entry)));
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) {
    for (const [pid, parent] of parents) if (parent === out[i]) out.push(pid);
  }
  return out;
}

// PSS shares a library's pages among every process that maps it, so it drops when other
// programs on the machine use the same libraries; the private pages (USS) do not.
function memoryKiB(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(rollup)?.[1] ?? 0);
    return { pss: field("Pss"), uss: field("Private_Clean") + field("Private_Dirty") };
  } catch {
    return { pss: 0, uss: 0 };
  }
}

function pssOfTree(root) {
  const parts = tree(root).map((pid) => {
    const { pss, uss } = memoryKiB(pid);
    return { pid, name: nameOf(pid), kib: pss, uss };
  });
  return {
    total: parts.reduce((sum, p) => sum + p.kib, 0),
    uss: parts.reduce((sum, p) => sum + p.uss, 0),
    parts,
  };
}

// Start has settled when the whole tree's PSS moves less than 1 % over a second.
async function settledPss(root, atLeastMs) {
  await sleep(atLeastMs);
  let last = pssOfTree(root);
  for (let i = 0; i < 20; i++) {
    await sleep(1000);
    const now = pssOfTree(root);
    if (Math.abs(now.total - last.total) < last.total / 100) return now;
    last = now;
  }
  return last;
}

function ended(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].startsWith("Z");
  } catch {
    return true;
  }
}

async function stopTree(pids) {
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
  for (let i = 0; i < 60 && !pids.every(ended); i++) await sleep(50);
  for (const pid of pids) {
    try {
      if (!ended(pid)) process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
}

// ---- windows ---------------------------------------------------------------------------------

// The window manager rewrites _NET_CLIENT_LIST when it takes a new window on; xprop -spy
// prints each change, so the bench learns of the window without polling the server.
function spyClientList() {
  const child = spawn("xprop", ["-root", "-spy", "_NET_CLIENT_LIST"], { stdio: ["ignore", "pipe", "ignore"] });
  const waiters = [];
  createInterface({ input: child.stdout }).on("line", () => {
    const at = Date.now();
    for (const w of waiters.splice(0)) w(at);
  });
  return {
    changed: () => new Promise((r) => waiters.push(r)),
    stop: () => child.kill(),
  };
}

function visibleWindowOf(pid, title) {
  const r = spawnSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid), "--name", `^${title}$`], {
    encoding: "utf8",
  });
  return r.stdout.split("\n").filter(Boolean)[0] ?? null;
}

async function shownWindow(spy, pid, title, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const change = await Promise.race([spy.changed(), sleep(250).then(() => null)]);
    // A window is taken on before it is mapped: look again a moment later.
    for (let i = 0; i < 20; i++) {
      const id = visibleWindowOf(pid, title);
      if (id) return { id, at: change && i === 0 ? change : Date.now() };
      if (change === null) break;
      await sleep(5);
    }
  }
  throw new Error(`no window "${title}" from ${pid}`);
}

// One python3 helper per start watches the window's pixels until they are not one flat colour.
const paintWatcher = `
import sys, time, gi
gi.require_version("Gdk", "3.0"); gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11
print("ready", flush=True)
xid = int(sys.stdin.readline(), 0)
display = GdkX11.X11Display.get_default()
win = GdkX11.X11Window.foreign_new_for_display(display, xid)
deadline = time.time() + 30
while time.time() < deadline:
    w, h = win.get_width(), win.get_height()
    pb = Gdk.pixbuf_get_from_window(win, 0, 0, w, h) if w > 1 and h > 1 else None
    if pb is not None:
        px, stride, n = pb.get_pixels(), pb.get_rowstride(), pb.get_n_channels()
        first = px[0:3]; differ = 0; seen = 0
        for y in range(0, h, 7):
            row = y * stride
            for x in range(0, w, 7):
                o = row + x * n; seen += 1
                if px[o:o + 3] != first: differ += 1
        if differ * 1000 > seen:
            print("painted", int(time.time() * 1000), flush=True); sys.exit(0)
    time.sleep(0.01)
print("never", flush=True)
`;

function havePaintWatcher() {
  const python = which("python3");
  if (!python) return null;
  const ok = spawnSync(python, ["-c", "import gi; gi.require_version('GdkX11', '3.0'); from gi.repository import GdkX11"]);
  // pyenv and friends may shadow the system python that has GObject introspection.
  if (ok.status === 0) return python;
  if (python !== "/usr/bin/python3" && existsSync("/usr/bin/python3")) {
    const sys = spawnSync("/usr/bin/python3", ["-c", "from gi.repository import GdkX11"]);
    if (sys.status === 0) return "/usr/bin/python3";
  }
  return null;
}

async function startPaintWatcher(python) {
  if (!python) return null;
  const child = spawn(python, ["-c", paintWatcher], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  await lines.next(); // "ready": the import cost is paid before the program starts
  return {
    async watch(windowId) {
      child.stdin.end(`${windowId}\n`);
      const { value } = await lines.next();
      const [word, at] = (value ?? "").split(" ");
      return word === "painted" ? Number(at) : null;
    },
    stop: () => child.kill(),
  };
}

// ---- one start -------------------------------------------------------------------------------

function freshDirs() {
  const root = mkdtempSync(join(tmpdir(), "desktop-bench-"));
  const dirs = {
    home: join(root, "home"),
    run: join(root, "run"),
    data: join(root, "data"),
    tmp: join(root, "tmp"),
  };
  for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true });
  chmodSync(dirs.run, 0o700);
  const env = {
    ...process.env,
    HOME: dirs.home,
    XDG_CONFIG_HOME: join(dirs.home, ".config"),
    XDG_DATA_HOME: join(dirs.home, ".local/share"),
    XDG_CACHE_HOME: join(dirs.home, ".cache"),
    XDG_STATE_HOME: join(dirs.home, ".local/state"),
    XDG_RUNTIME_DIR: dirs.run,
    // KeePassXC keeps its one-instance lock in the temporary folder: another bench running
    // on the same machine must not make this start hand over to that one.
    TMPDIR: dirs.tmp,
  };
  return { root, env, data: dirs.data };
}

async function measureStart({ command, args, title, env }, python) {
  const spy = spyClientList();
  const watcher = await startPaintWatcher(python);
  const t0 = Date.now();
  const child = spawn(command, args, { env, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  try {
    const shown = await shownWindow(spy, child.pid, title);
    const painted = watcher ? await watcher.watch(shown.id) : null;
    const pss = await settledPss(child.pid, 3000);
    return { shownMs: shown.at - t0, paintedMs: painted === null ? null : painted - t0, pss };
  } catch (error) {
    throw new Error(`${error.message}\n${stderr.slice(-2000)}`);
  } finally {
    spy.stop();
    watcher?.stop();
    await stopTree(tree(child.pid));
  }
}

const obelin = (label, command) => ({
  label,
  make: () => {
    const dirs = freshDirs();
    return { dirs, command, args: [], title: "Obelin", env: { ...dirs.env, OBELIN_DATA_DIR: dirs.data } };
  },
});
const programs = [obelin("Obelin", obelinBin)];
if (process.env.OBELIN_BASELINE_BIN) programs.push(obelin("Obelin baseline", process.env.OBELIN_BASELINE_BIN));
// The smallest WebKitGTK window (bench/webkit_floor.cpp): the floor under Obelin's figures, with
// WebKit's defaults and drawn on the processor as Obelin's windows are.
const FLOOR = "Bare WebKitGTK window";
const FLOOR_ON_PROCESSOR = "Bare WebKitGTK window, drawn on the processor";
const floorBin = process.env.WEBKIT_FLOOR_BIN ?? resolve(here, "../build/bin/obelin-webkit-floor");
if (existsSync(floorBin)) {
  const floor = (label, args) => ({
    label,
    make: () => {
      const dirs = freshDirs();
      return { dirs, command: floorBin, args, title: "WebKitGTK", env: dirs.env };
    },
  });
  programs.push(floor(FLOOR, []), floor(FLOOR_ON_PROCESSOR, ["--on-processor"]));
}
const keepassxc = which("keepassxc");
if (keepassxc) {
  programs.push({
    label: "KeePassXC",
    make: () => {
      const dirs = freshDirs();
      return { dirs, command: keepassxc, args: [], title: "KeePassXC", env: dirs.env };
    },
  });
}

const python = havePaintWatcher();
const results = new Map(programs.map((p) => [p.label, []]));
// Alternating starts: both programs meet the same machine load.
for (let run = 0; run < runs; run++) {
  for (const program of programs) {
    const start = program.make();
    try {
      results.get(program.label).push(await measureStart(start, python));
    } finally {
      rmSync(start.dirs.root, { recursive: true, force: true });
    }
  }
}

// ---- figures ---------------------------------------------------------------------------------

const median = (xs) => {
  const s = xs.filter((x) => x !== null).sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : null;
};
const mib = (kib) => (kib / 1024).toFixed(1);
const summary = new Map();
for (const [label, list] of results) {
  const row = {
    shown: median(list.map((r) => r.shownMs)),
    painted: median(list.map((r) => r.paintedMs)),
    pss: median(list.map((r) => r.pss.total)),
    uss: median(list.map((r) => r.pss.uss)),
  };
  summary.set(label, row);
  console.log(`${label}:`);
  console.log(`  start → window shown:   median ${row.shown} ms (${list.map((r) => r.shownMs).join(", ")})`);
  if (python) {
    console.log(`  start → window painted: median ${row.painted} ms (${list.map((r) => r.paintedMs ?? "–").join(", ")})`);
  }
  console.log(`  whole-program PSS after start settles: median ${mib(row.pss)} MiB (${list.map((r) => mib(r.pss.total)).join(", ")})`);
  console.log(`  its private memory (USS): median ${mib(row.uss)} MiB (${list.map((r) => mib(r.pss.uss)).join(", ")})`);
  const last = list.at(-1).pss.parts.filter((p) => p.kib > 0);
  console.log(`  last start by process: ${last.map((p) => `${p.name} ${mib(p.kib)}`).join(", ")} MiB`);
}
if (!python) console.log("painted times not measured: python3 with GObject introspection (python3-gi) is missing");

const theirs = summary.get("KeePassXC");
if (!theirs) {
  console.log("KeePassXC is not installed (Debian package keepassxc): no comparison; Obelin's figures stand alone");
} else {
  const ratio = (a, b) => (a === null || b === null ? "–" : (a / b).toFixed(2));
  for (const label of [...summary.keys()].filter((l) => l !== "KeePassXC")) {
    const ours = summary.get(label);
    console.log(`${label} / KeePassXC:`);
    console.log(`  PSS ${ratio(ours.pss, theirs.pss)}× (goal ≤ 2), private memory ${ratio(ours.uss, theirs.uss)}×`);
    console.log(`  shown ${ratio(ours.shown, theirs.shown)}×`);
    if (python) {
      console.log(`  ${label} painted / KeePassXC shown ${ratio(ours.painted, theirs.shown)}× (goal ≤ 1)`);
      console.log(`  painted ${ratio(ours.painted, theirs.painted)}×`);
    }
  }
}
const floor = summary.get(FLOOR_ON_PROCESSOR);
if (floor) {
  const ours = summary.get("Obelin");
  const painted = ours.painted === null || floor.painted === null ? "–" : ours.painted - floor.painted;
  console.log("Obelin minus the bare window drawn on the processor:");
  console.log(`  PSS ${mib(ours.pss - floor.pss)} MiB, painted ${painted} ms`);
}
console.log(`load: ${readFileSync("/proc/loadavg", "utf8").trim()}`);
