// The desktop program's native half as a page in Chromium sees it: commands answered from a
// table, events sent in by the test, bridge replies kept for the test to read.

/**
 * Installs the stand-in before the page's scripts run. `answers` runs in the page and returns
 * the table of commands (name → args → answer); commands not in it answer null.
 */
export async function installFakeNative(page, answers = () => ({})) {
  const install = (table) => {
    const listeners = new Map();
    window.__replies = [];
    window.__obelin = {
      async invoke(cmd, args) {
        if (cmd === "bridge_reply") window.__replies.push(args);
        const answer = table[cmd];
        return answer ? answer(args) : null;
      },
      listen(event, fn) {
        if (!listeners.has(event)) listeners.set(event, new Set());
        listeners.get(event).add(fn);
        return () => listeners.get(event).delete(fn);
      },
    };
    window.__emit = (event, payload) => {
      for (const fn of listeners.get(event) ?? []) fn(payload);
    };
  };
  await page.addInitScript({ content: `(${install})((${answers})());` });
}

let requestNo = 0;

/** Sends a bridge request of `kind` into the page, as the native half would; gives its id. */
export async function sendRequest(page, kind, payload) {
  requestNo += 1;
  const id = requestNo.toString(16).padStart(32, "0");
  await page.evaluate(([i, k, p]) => window.__emit("bridge:request", { id: i, kind: k, payload: p }), [id, kind, payload]);
  return id;
}

/** The page's reply to the bridge request `id`, once it has given one. */
export async function replyTo(page, id) {
  await page.waitForFunction((i) => window.__replies.some((r) => r.id === i), id);
  return page.evaluate((i) => window.__replies.find((r) => r.id === i), id);
}
