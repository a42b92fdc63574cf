// Quick Access figures in the real program over a small GTK window, beside KeePassXC's
// auto-type on the same display:
//   - shortcut press → Quick Access mapped and focused (many runs, hidden with Escape between);
//   - a keystroke in its search field → results painted, with ITEMS items in the vault;
//   - how fast a long password arrives in the other window, Obelin and then KeePassXC.
// Needs a build with OBELIN_TEST_AUTOMATION, the server, the typing target built beside the
// program, python3 (X events through ctypes) and, for the comparison, keepassxc and keepassxc-cli.
//   tests/e2e/with-display.sh node bench/quick_access_bench.mjs   [ITEMS=10000] [RUNS=20]
// ONLY=keepassxc measures KeePassXC alone. The program draws as in use, without compositing;
// COMPOSITED=1 measures the composited drawing it keeps for WebDriver's screenshots instead.
//
// Times come from the X server's own clock, so no process's wake-up is counted: the press is
// the raw key event of the shortcut, "focused" the XI2 FocusIn on the Quick Access window,
// each typed key its raw key event (the server's millisecond, so ±1 ms). "Mapped" and the
// target's printed line are stamped when they reach a process, so they are late by that
// process's wake-up (the clock check's round trip, printed at start, shows its size); the
// server's clock is the monotonic clock, which that check confirms.

import { execFileSync, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Desktop, obelinBin, sleep, waitFor } from "../tests/e2e/lib/desktop.mjs";
import { SyncServer } from "../tests/e2e/lib/server.mjs";

const webDir = fileURLToPath(new URL("../web", import.meta.url));
const targetBin = process.env.OBELIN_TYPING_TARGET ?? join(dirname(obelinBin), "typing_target");
const items = Number(process.env.ITEMS ?? "10000");
const runs = Number(process.env.RUNS ?? "20");
const TYPE_RUNS = 3;
const SEARCH_DELAY_MS = 60; // Quick Access's debounce (web/src/quick/quick-controller.ts)
const QUICK_TITLE = "Obelin Quick Access";
const TARGET_TITLE = "Shop checkout";

const monoMs = () => Number(process.hrtime.bigint()) / 1e6;
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * q))];
const spread = (v) => `median ${quantile(v, 0.5).toFixed(1)}, p90 ${quantile(v, 0.9).toFixed(1)}, worst ${Math.max(...v).toFixed(1)} ms (${v.length} runs)`;
const loadavg = () => readFileSync("/proc/loadavg", "utf8").trim();
const rows = [];
const figure = (what, value, goal = "") => {
  rows.push([what, value, goal]);
  console.log(`${what.padEnd(60)} ${value}${goal ? `   [goal: ${goal}]` : ""}`);
};

// Passwords of 200 characters: printable ASCII, and one where every fifth character is a
// letter a US keyboard map lacks (each distinct one needs a spare key remapped).
const ASCII = Array.from({ length: 200 }, (_, i) => String.fromCharCode(33 + ((i * 37) % 94))).join("");
const ACCENTED = Array.from({ length: 200 }, (_, i) => (i % 5 === 4 ? "éüñÅøßçàÉ"[i % 9] : "abcdefghijkmnpqrstuvwxyz23456789"[(i * 7) % 32])).join("");
const LOGINS = [
  { title: "Typing bench ascii", username: "ann", password: ASCII },
  { title: "Typing bench accented", username: "ann", password: ACCENTED },
];

// The X event listener: raw key presses anywhere, _NET_ACTIVE_WINDOW changes, and on watched
// windows XI2 FocusIn and map/unmap; it also presses keys with XTest. One JSON line an event.
const LISTENER = String.raw`
import ctypes, json, os, select, struct, sys, time
vp, ul, ci = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
x, xi, xt = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXi.so.6"), ctypes.CDLL("libXtst.so.6")
def sig(f, res, *args): f.restype, f.argtypes = res, list(args)
sig(x.XOpenDisplay, vp, ctypes.c_char_p); sig(x.XDefaultRootWindow, ul, vp)
sig(x.XSelectInput, ci, vp, ul, ctypes.c_long); sig(x.XNextEvent, ci, vp, vp); sig(x.XPending, ci, vp)
sig(x.XFlush, ci, vp); sig(x.XConnectionNumber, ci, vp); sig(x.XInternAtom, ul, vp, ctypes.c_char_p, ci)
sig(x.XGetEventData, ci, vp, vp); sig(x.XFreeEventData, None, vp, vp); sig(x.XFree, ci, vp)
sig(x.XKeysymToKeycode, ctypes.c_ubyte, vp, ul); sig(x.XStringToKeysym, ul, ctypes.c_char_p)
sig(x.XChangeProperty, ci, vp, ul, ul, ul, ci, ci, ctypes.c_char_p, ci)
sig(x.XCreateSimpleWindow, ul, vp, ul, ci, ci, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ul, ul)
sig(x.XGetWindowProperty, ci, vp, ul, ul, ctypes.c_long, ctypes.c_long, ci, ul, vp, vp, vp, vp, vp)
sig(x.XQueryExtension, ci, vp, ctypes.c_char_p, vp, vp, vp)
sig(xt.XTestFakeKeyEvent, ci, vp, ctypes.c_uint, ci, ul)
class Mask(ctypes.Structure): _fields_ = [("deviceid", ci), ("mask_len", ci), ("mask", ctypes.c_char_p)]
sig(xi.XISelectEvents, ci, vp, ul, ctypes.POINTER(Mask), ci); sig(xi.XIQueryVersion, ci, vp, vp, vp)

d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
opcode, first_event, first_error = ci(), ci(), ci()
x.XQueryExtension(d, b"XInputExtension", ctypes.byref(opcode), ctypes.byref(first_event), ctypes.byref(first_error))
xi.XIQueryVersion(d, ctypes.byref(ci(2)), ctypes.byref(ci(2)))
ACTIVE, MARK = x.XInternAtom(d, b"_NET_ACTIVE_WINDOW", 0), x.XInternAtom(d, b"_OBELIN_BENCH_MARK", 0)
mark_window = x.XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0)
FOCUS_IN, RAW_KEY_PRESS, PROPERTY, STRUCTURE = 9, 13, 1 << 22, 1 << 17

def xi_select(window, *kinds):
    mask = bytearray(4)
    for k in kinds: mask[k >> 3] |= 1 << (k & 7)
    xi.XISelectEvents(d, window, ctypes.byref(Mask(1, len(mask), bytes(mask))), 1)  # 1: master devices

def mono(): return time.clock_gettime(time.CLOCK_MONOTONIC) * 1000
def say(**event): sys.stdout.write(json.dumps(event) + "\n"); sys.stdout.flush()
def keycode(name): return x.XKeysymToKeycode(d, x.XStringToKeysym(name.encode()))

def active_window():
    kind, fmt, n, after, data = ul(), ci(), ul(), ul(), vp()
    x.XGetWindowProperty(d, root, ACTIVE, 0, 1, 0, 0, *(ctypes.byref(v) for v in (kind, fmt, n, after, data)))
    value = ctypes.cast(data, ctypes.POINTER(ul))[0] if data.value and n.value else 0
    if data.value: x.XFree(data)
    return value

MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}
def command(words):
    if words[0] == "press":
        codes = [keycode(MODIFIERS.get(n, n)) for n in words[1].split("+")]
        for c in codes: xt.XTestFakeKeyEvent(d, c, 1, 0)
        for c in reversed(codes): xt.XTestFakeKeyEvent(d, c, 0, 0)
    elif words[0] == "watch":
        x.XSelectInput(d, int(words[1]), STRUCTURE)
        xi_select(int(words[1]), FOCUS_IN)
    elif words[0] == "mark":
        x.XChangeProperty(d, mark_window, MARK, 31, 8, 0, b"x", 1)
    elif words[0] == "keycodes":
        say(ev="keycodes", codes={n: keycode(n) for n in words[1:]})
    elif words[0] == "active":
        say(ev="active-now", win=active_window())
    x.XFlush(d)

xi_select(root, RAW_KEY_PRESS)
x.XSelectInput(d, root, PROPERTY)
x.XSelectInput(d, mark_window, PROPERTY)
x.XFlush(d)
event, stdin, pending = ctypes.create_string_buffer(192), sys.stdin.fileno(), b""
say(ev="ready")
while True:
    while x.XPending(d):
        x.XNextEvent(d, event)
        received = mono()
        kind, = struct.unpack_from("i", event, 0)
        if kind == 35:  # an XI2 event, read through its cookie
            extension, evtype = struct.unpack_from("ii", event, 32)
            if extension == opcode.value and x.XGetEventData(d, event):
                raw = ctypes.string_at(struct.unpack_from("P", event, 48)[0], 96)
                t, = struct.unpack_from("L", raw, 40)
                if evtype == RAW_KEY_PRESS: say(ev="key", code=struct.unpack_from("i", raw, 56)[0], t=t)
                elif evtype == FOCUS_IN: say(ev="focus", win=struct.unpack_from("L", raw, 72)[0], t=t)
                x.XFreeEventData(d, event)
        elif kind == 28:  # PropertyNotify
            window, atom, t = struct.unpack_from("LLL", event, 32)
            if atom == ACTIVE: say(ev="active", win=active_window(), t=t)
            elif atom == MARK: say(ev="mark", t=t, mono=received)
        elif kind in (18, 19):  # UnmapNotify, MapNotify
            say(ev="map" if kind == 19 else "unmap", win=struct.unpack_from("L", event, 40)[0], mono=received)
    ready, _, _ = select.select([stdin, x.XConnectionNumber(d)], [], [], 1.0)
    if stdin in ready:
        chunk = os.read(stdin, 4096)
        if not chunk: break
        pending += chunk
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            if line.strip(): command(line.decode().split())
`;

/** A child printing lines, read in order with a cursor. */
function lineReader(child, parse = (l) => l) {
  const lines = [];
  let buffer = "";
  child.stdout.on("data", (d) => {
    buffer += d;
    for (let nl = buffer.indexOf("\n"); nl >= 0; nl = buffer.indexOf("\n")) {
      lines.push({ at: monoMs(), ...parse(buffer.slice(0, nl)) });
      buffer = buffer.slice(nl + 1);
    }
  });
  let cursor = 0;
  return {
    lines,
    skip: () => (cursor = lines.length),
    // The next line from the cursor on that passes the check; the cursor moves past it.
    next: async (check, what, timeoutMs = 10000) => {
      return waitFor(() => {
        for (; cursor < lines.length; cursor++) {
          if (check(lines[cursor])) return lines[cursor++];
        }
        return null;
      }, what, timeoutMs);
    },
  };
}

function startListener(env) {
  const child = spawn("python3", ["-u", "-c", LISTENER], { env, stdio: ["pipe", "pipe", "inherit"] });
  const reader = lineReader(child, (l) => JSON.parse(l));
  return { child, ...reader, send: (line) => child.stdin.write(`${line}\n`) };
}

function startTarget(env, title) {
  const child = spawn(targetBin, [title], { env, stdio: ["pipe", "pipe", "inherit"] });
  const reader = lineReader(child, (text) => ({ text }));
  return { child, ...reader };
}

function xdotool(env, ...args) {
  return spawnSync("xdotool", args, { env, encoding: "utf8" }).stdout.trim().split("\n").filter(Boolean);
}

// Brings a window to the front, as a person clicking it would, and waits for the focus.
async function activate(env, xw, win) {
  for (let attempt = 0; attempt < 5; attempt++) {
    xdotool(env, "windowactivate", "--sync", String(win));
    xw.send("active");
    const now = await xw.next((e) => e.ev === "active-now", "the active window");
    if (now.win === win) return;
    await sleep(200);
  }
  throw new Error(`window ${win} would not come to the front`);
}

// Server time minus our monotonic clock, from the change of a property (best of a few).
async function clockOffset(xw) {
  let best = null;
  for (let i = 0; i < 5; i++) {
    const sent = monoMs();
    xw.send("mark");
    const mark = await xw.next((e) => e.ev === "mark", "the mark");
    const trip = mark.at - sent;
    if (!best || trip < best.trip) best = { trip, offset: mark.t - (sent + trip / 2) };
  }
  return best;
}

// One press of the shortcut over the front window: press, map and focus times.
async function openQuick(xw, codes, quick) {
  xw.skip();
  xw.send("press ctrl+shift+backslash");
  const press = await xw.next((e) => e.ev === "key" && e.code === codes.backslash, "the shortcut's key");
  const start = xw.lines.indexOf(press) + 1;
  let focus;
  if (quick.win) {
    focus = await xw.next((e) => e.ev === "focus" && e.win === quick.win, "Quick Access focused");
  } else {
    focus = await xw.next((e) => e.ev === "active" && e.win !== 0 && e.win !== quick.target, "Quick Access in front");
    quick.win = focus.win;
    const name = xdotool(process.env, "getwindowname", String(quick.win)).join("");
    if (name !== QUICK_TITLE) throw new Error(`"${name}" came to the front, not Quick Access`);
    xw.send(`watch ${quick.win}`);
  }
  const later = xw.lines.slice(start);
  const map = later.find((e) => e.ev === "map" && e.win === quick.win);
  const active = later.find((e) => e.ev === "active" && e.win === quick.win);
  return { focused: focus.t - press.t, active: active ? active.t - press.t : null, mapped: map ? map.mono + quick.offset - press.t : null };
}

async function hideQuick(xw, quick) {
  xw.skip();
  xw.send("press Escape");
  await xw.next((e) => e.ev === "active" && e.win === quick.target, "the target back in front", 5000);
  await sleep(300);
}

// In the Quick Access page: one input event in the search field, timed to the frame painted
// after the results changed. Changes before the debounce ran out are not the answer's.
const TYPE_QUERY = `const input = document.querySelector(".quick-search");
  const body = document.querySelector(".quick-body");
  if (!input || !body) throw new Error("no Quick Access on screen");
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  let changed = null;
  const watch = new MutationObserver(() => { changed = performance.now(); });
  try {
    for (let i = 0; i < 3; i++) await frame();
    watch.observe(body, { subtree: true, childList: true, attributes: true, characterData: true });
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    const start = performance.now();
    setValue.call(input, args[0]);
    input.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText" }));
    while (changed === null || changed < start + args[1]) {
      if (performance.now() - start > 10000) throw new Error("the results did not change");
      await new Promise((r) => setTimeout(r, 1));
    }
    await frame();
    const shown = performance.now();
    let painted = shown;
    for (let quiet = 0, seen = changed; quiet < 3; ) {
      await frame();
      if (changed !== seen) { seen = changed; quiet = 0; } else if (quiet++ === 0) painted = performance.now();
    }
    return { shown: shown - start, settled: Math.max(shown, painted) - start };
  } finally {
    watch.disconnect();
  }`;

// The vault's search handler alone, in the vault window, with the payload Quick Access sends.
const SEARCH_HANDLER = `const t = performance.now();
  await window.__obelinAutomation.search({ query: args[0], includeUsername: true, app: args[1] });
  return performance.now() - t;`;

// The native search command alone, as the page calls it.
const SEARCH_CALL = `const t = performance.now();
  await window.__obelin.invoke("quick_search", { query: args[0] });
  return performance.now() - t;`;

// Searches for one login until it is the selected row. Opening clears the field when the
// window's context arrives, which may be after the first try.
const SHOW_LOGIN = `const input = document.querySelector(".quick-search");
  if (input && input.value !== args[0]) {
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    setValue.call(input, args[0]);
    input.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText" }));
  }
  return document.querySelector(".quick-row.selected .quick-row-title")?.textContent === args[0];`;

/**
 * The keys of one fill as the server saw them, from the first key after `from` on: the first
 * typed key, the password's keys (after the Tab, before the Return) and the final Return.
 */
function fillKeys(events, codes) {
  const modifiers = new Set([codes.Shift_L, codes.ISO_Level3_Shift, codes.Control_L, codes.Alt_L]);
  const keys = events.filter((e) => e.ev === "key" && !modifiers.has(e.code));
  const tab = keys.findIndex((e) => e.code === codes.Tab);
  const enter = keys.findIndex((e, i) => i > tab && e.code === codes.Return);
  return { first: keys[0], password: keys.slice(tab + 1, enter), enter: keys[enter] };
}

/** Figures of one fill: the target's line, the spans, and whether the text arrived whole. */
function fillFigures(xw, from, codes, start, line, login, offset) {
  const { first, password, enter } = fillKeys(xw.lines.slice(from), codes);
  const chars = [...login.username].length + [...login.password].length;
  const whole = line.at + offset - first.t; // first key at the server → the target printed it all
  return {
    startToFirst: first.t - start,
    passwordSpan: password.at(-1).t - password[0].t,
    passwordKeys: password.length,
    whole,
    cps: (chars / whole) * 1000,
    exact: line.text === `submit:${login.username}\t${login.password}`,
    received: line.text,
  };
}

// Where a typed login first differs from what was stored, for the report.
function difference(received, login) {
  const want = [...`submit:${login.username}\t${login.password}`];
  const got = [...received];
  let i = 0;
  while (i < want.length && want[i] === got[i]) i++;
  return `from character ${i - 7}: expected "${want.slice(i, i + 8).join("")}", got "${got.slice(i, i + 8).join("")}" (${got.length - 7} of ${want.length - 7} characters)`;
}

function reportTyping(who, label, results, login) {
  const cps = results.map((r) => r.cps);
  const broken = results.filter((r) => !r.exact).length;
  figure(
    `${who}, ${label}: first key → target has it all`,
    `${spread(results.map((r) => r.whole))}; ${quantile(cps, 0.5).toFixed(0)} chars/s`,
  );
  figure(
    `${who}, ${label}: password keys at the server, first → last`,
    `median ${quantile(results.map((r) => r.passwordSpan), 0.5)} ms for ${results[0].passwordKeys} keys (${[...login.password].length} chars)`,
  );
  figure(`${who}, ${label}: trigger → first key`, `median ${quantile(results.map((r) => r.startToFirst), 0.5)} ms`);
  if (broken) figure(`${who}, ${label}: text arrived wrong`, `${broken} of ${results.length} runs; ${difference(results.find((r) => !r.exact).received, login)}`);
  return quantile(cps, 0.5);
}

async function obelinFigures(desktop, xw, codes, quick, target) {
  // 1. Shortcut → shown and focused. The window is made hidden at start: even the first press is a show.
  const first = await openQuick(xw, codes, quick);
  figure("first shortcut press → Quick Access in front", `${first.focused} ms`);
  await sleep(1000);
  await hideQuick(xw, quick);
  const opens = [];
  for (let i = 0; i < runs; i++) {
    opens.push(await openQuick(xw, codes, quick));
    await sleep(300);
    await hideQuick(xw, quick);
  }
  figure("shortcut press → Quick Access focused (XI2 FocusIn)", spread(opens.map((o) => o.focused)), "< 100 ms");
  const active = opens.map((o) => o.active).filter((m) => m !== null);
  if (active.length) figure("  … the window manager names it the active window", spread(active));
  const mapped = opens.map((o) => o.mapped).filter((m) => m !== null);
  if (mapped.length) figure("shortcut press → Quick Access mapped", spread(mapped));

  // 2. Keystroke → results painted, with the whole vault behind the search.
  await openQuick(xw, codes, quick);
  await sleep(1000); // the window's context and first search land before the timing starts
  await waitFor(async () => (await desktop.in("quick", `return document.querySelector(".quick-search") !== null && document.querySelector(".quick-spinner") === null;`)).value, "Quick Access ready", 60000);
  const words = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india", "juliet"];
  const { app } = (await desktop.invoke("quick", "quick_context", null)).value;
  const keys = [];
  for (let i = 0; i < 2 * runs; i++) {
    const n = (i * 7919) % items;
    const query = `${words[n % 10]} account ${n}`;
    const r = await desktop.in("quick", TYPE_QUERY, query, SEARCH_DELAY_MS);
    if (!r.ok) throw new Error(r.error);
    const call = await desktop.in("quick", SEARCH_CALL, query);
    if (!call.ok) throw new Error(call.error);
    const handler = await desktop.in("main", SEARCH_HANDLER, query, app);
    if (!handler.ok) throw new Error(handler.error);
    keys.push({ ...r.value, call: call.value, handler: handler.value });
  }
  const shown = keys.map((k) => k.shown);
  figure(`keystroke → results painted, ${items} items (incl. ${SEARCH_DELAY_MS} ms debounce)`, spread(shown));
  figure("  … after the debounce", spread(shown.map((t) => t - SEARCH_DELAY_MS)), "< 50 ms");
  figure("  … until the list stops changing, after the debounce", spread(keys.map((k) => k.settled - SEARCH_DELAY_MS)));
  figure("  … of which the quick_search call", spread(keys.map((k) => k.call)));
  figure("  … of which the vault's search handler", spread(keys.map((k) => k.handler)));
  await hideQuick(xw, quick);

  // 3. Typing a long password into the target through Enter in Quick Access.
  const cps = {};
  for (const [label, login] of [["ASCII", LOGINS[0]], ["accented", LOGINS[1]]]) {
    const results = [];
    for (let i = 0; i < TYPE_RUNS; i++) {
      await openQuick(xw, codes, quick);
      await waitFor(async () => (await desktop.in("quick", SHOW_LOGIN, login.title)).value, "the login in Quick Access", 10000);
      target.skip();
      xw.skip();
      const from = xw.lines.length;
      xw.send("press shift+Return");
      const enter = await xw.next((e) => e.ev === "key" && e.code === codes.Return, "Shift+Return");
      const line = await target.next((l) => l.text.startsWith("submit:"), "the typed login", 30000);
      results.push(fillFigures(xw, from + xw.lines.slice(from).indexOf(enter) + 1, codes, enter.t, line, login, quick.offset));
      await sleep(500);
    }
    cps[label] = reportTyping("Obelin", label, results, login);
  }
  return cps;
}

const xmlText = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

// KeePassXC with its own profile: one entry per login, each tied to a window title of its own.
async function keepassxcFigures(env, xw, codes, offset) {
  const root = mkdtempSync(join(tmpdir(), "obelin-bench-kpxc-"));
  const dirs = { config: join(root, "config"), cache: join(root, "cache"), run: join(root, "run"), home: join(root, "home") };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true });
  chmodSync(dirs.run, 0o700);
  const kenv = { ...env, HOME: dirs.home, XDG_CONFIG_HOME: dirs.config, XDG_CACHE_HOME: dirs.cache, XDG_DATA_HOME: join(dirs.home, "data"), XDG_RUNTIME_DIR: dirs.run, QT_QPA_PLATFORM: "xcb" };
  mkdirSync(join(dirs.config, "keepassxc"));
  // Ctrl+Alt+K (Qt::Key_K, Qt::ControlModifier | Qt::AltModifier); the delays stay at their defaults.
  writeFileSync(
    join(dirs.config, "keepassxc", "keepassxc.ini"),
    "[General]\nConfigVersion=2\nGlobalAutoTypeKey=75\nGlobalAutoTypeModifiers=201326592\n\n[GUI]\nCheckForUpdates=false\n\n[Security]\nAutotypeAsk=false\n",
  );
  const windowTitle = (login) => `Bench ${login.title}`;
  const entries = LOGINS.map(
    (login, i) => `<Entry><UUID>${Buffer.alloc(16, i + 1).toString("base64")}</UUID>
      <String><Key>Title</Key><Value>${xmlText(login.title)}</Value></String>
      <String><Key>UserName</Key><Value>${xmlText(login.username)}</Value></String>
      <String><Key>Password</Key><Value>${xmlText(login.password)}</Value></String>
      <AutoType><Enabled>True</Enabled><DataTransferObfuscation>0</DataTransferObfuscation>
        <Association><Window>${xmlText(windowTitle(login))}</Window><KeystrokeSequence></KeystrokeSequence></Association></AutoType></Entry>`,
  );
  const xml = join(root, "bench.xml");
  const db = join(root, "bench.kdbx");
  writeFileSync(xml, `<?xml version="1.0" encoding="utf-8"?><KeePassFile><Meta><Generator>bench</Generator></Meta><Root><Group><UUID>${Buffer.alloc(16).toString("base64")}</UUID><Name>Root</Name>${entries.join("")}</Group></Root></KeePassFile>`);
  const dbPassword = "bench database password";
  execFileSync("keepassxc-cli", ["import", "-q", "-p", "-t", "100", xml, db], { env: kenv, input: `${dbPassword}\n${dbPassword}\n`, stdio: ["pipe", "ignore", "pipe"] });
  const kpxc = spawn("keepassxc", ["--pw-stdin", db], { env: kenv, stdio: ["pipe", "ignore", "pipe"] });
  kpxc.stdin.end(`${dbPassword}\n`);
  let kpxcLog = "";
  kpxc.stderr.on("data", (d) => (kpxcLog = (kpxcLog + d).slice(-4000)));
  const cps = {};
  try {
    // Unlocked: the main window's title names the database without "[Locked]".
    const unlocked = () =>
      xdotool(kenv, "search", "--onlyvisible", "--name", "KeePassXC$").some((w) => !xdotool(kenv, "getwindowname", w).join("").includes("[Locked]"));
    await waitFor(unlocked, "KeePassXC unlocked", 60000);
    await sleep(1000);
    for (const [label, login] of [["ASCII", LOGINS[0]], ["accented", LOGINS[1]]]) {
      const results = [];
      let failed = 0;
      // A fill that never submits leaves text behind, so every run gets a fresh target.
      for (let i = 0; i < TYPE_RUNS; i++) {
        const target = startTarget(kenv, windowTitle(login));
        try {
          const pid = (await target.next((l) => l.text.startsWith("ready"), "the target window")).text.split(" ")[1];
          const win = Number(await waitFor(() => xdotool(kenv, "search", "--onlyvisible", "--pid", pid, "--name", `^${windowTitle(login)}$`)[0], "the target's window"));
          await activate(kenv, xw, win);
          await sleep(300);
          xw.skip();
          const from = xw.lines.length;
          xw.send("press ctrl+alt+k");
          const press = await xw.next((e) => e.ev === "key" && e.code === codes.k, "the shortcut's key");
          const line = await target.next((l) => l.text.startsWith("submit:"), "the typed login", 20000);
          results.push(fillFigures(xw, from + xw.lines.slice(from).indexOf(press) + 1, codes, press.t, line, login, offset));
        } catch (error) {
          failed++;
          console.log(`KeePassXC, ${label}: a run failed (${error.message}); its last words: ${kpxcLog.slice(-300).trim()}`);
        } finally {
          target.child.kill();
        }
        await sleep(500);
      }
      if (failed) figure(`KeePassXC, ${label}: runs that never submitted`, `${failed} of ${TYPE_RUNS}`);
      if (!results.length) continue;
      cps[label] = reportTyping("KeePassXC", label, results, login);
    }
  } finally {
    kpxc.kill();
    await waitFor(() => kpxc.exitCode !== null || kpxc.signalCode !== null, "KeePassXC to end").catch(() => kpxc.kill("SIGKILL"));
    rmSync(root, { recursive: true, force: true });
  }
  return cps;
}

const hasKeepassxc = ["keepassxc", "keepassxc-cli"].every((p) => spawnSync("sh", ["-c", `command -v ${p}`]).status === 0);
if (!process.env.DISPLAY) throw new Error("needs a display: run under tests/e2e/with-display.sh");
if (!existsSync(targetBin)) throw new Error(`no typing target at ${targetBin}`);
const loadStart = loadavg();
console.log(`load at start: ${loadStart}`);

// Obelin's figures in a program with a vault of `items` logins and the two typing logins.
async function obelinRun(xw, codes, offset) {
  const server = await SyncServer.start();
  let desktop, target;
  try {
    const account = JSON.parse(
      execFileSync("sh", ["bench/fill-account.sh"], { cwd: webDir, env: { ...process.env, SERVER_URL: server.url, ITEMS: String(items) }, stdio: ["ignore", "pipe", "inherit"] }).toString(),
    );
    desktop = await Desktop.start({ drawAsInUse: process.env.COMPOSITED !== "1" });
    await desktop.automation("state");
    await desktop.automation("signIn", { serverUrl: account.serverUrl, email: account.email, secretKey: account.secretKey, password: account.password });
    const vault = await desktop.automation("defaultVault");
    for (const login of LOGINS) {
      await desktop.automation("saveItem", { vaultId: vault.id, overview: { category: "login", title: login.title }, details: { fields: { username: login.username, password: login.password } } });
    }
    console.log(`vault ready: ${(await desktop.automation("listItems")).length} items`);
    target = startTarget(desktop.env, TARGET_TITLE);
    await target.next((l) => l.text.startsWith("ready"), "the target window");
    const targetWin = Number(await waitFor(() => xdotool(desktop.env, "search", "--name", `^${TARGET_TITLE}$`)[0], "the target's window"));
    await activate(desktop.env, xw, targetWin);
    await sleep(500);
    return await obelinFigures(desktop, xw, codes, { target: targetWin, win: null, offset }, target);
  } finally {
    target?.child.kill();
    await desktop?.cleanup();
    await server.cleanup();
  }
}

const xw = startListener(process.env);
try {
  await xw.next((e) => e.ev === "ready", "the X listener");
  xw.send("keycodes backslash Return Tab Escape Shift_L Control_L Alt_L ISO_Level3_Shift k");
  const { codes } = await xw.next((e) => e.ev === "keycodes", "key codes");
  const { offset, trip } = await clockOffset(xw);
  console.log(`X server clock − monotonic clock: ${offset.toFixed(1)} ms (round trip ${trip.toFixed(1)} ms)`);
  const obelinCps = process.env.ONLY === "keepassxc" ? {} : await obelinRun(xw, codes, offset);
  if (!hasKeepassxc) {
    figure("KeePassXC", "not installed: no comparison");
  } else {
    const kpxcCps = await keepassxcFigures(process.env, xw, codes, offset);
    for (const label of Object.keys(obelinCps).filter((l) => kpxcCps[l])) {
      figure(`typing speed, ${label}: Obelin ÷ KeePassXC`, `${(obelinCps[label] / kpxcCps[label]).toFixed(1)}×`, "≥ 1×");
    }
  }
} finally {
  xw.child.stdin.end();
}

console.log("\nFigures (X server clock where it can be; see the top of this file)");
for (const [what, value, goal] of rows) console.log(`| ${what} | ${value} | ${goal} |`);
console.log(`load at start: ${loadStart}; at end: ${loadavg()}`);
