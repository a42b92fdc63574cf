// Where the browser tests find the web build and leave their pictures, and how they take them.

import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
export const webDist = resolve(process.env.OBELIN_WEB_DIST ?? join(here, "../../../build/web/dist"));
export const screensDir = join(process.env.OBELIN_E2E_ARTIFACTS ?? join(here, "../../../build/e2e-artifacts"), "screens");
export const WIDE = { width: 1280, height: 800 };
export const NARROW = { width: 390, height: 780 };

/** Calls one of the vault engine's operations that the page offers to automation. */
export const automation = (page, op, ...args) => page.evaluate(([o, a]) => window.__obelinAutomation[o](...a), [op, args]);

/**
 * Photographs the page in light and dark, wide and narrow, and leaves it wide and light.
 * `show(layout)` brings the screen up after each resize; `quiet` waits for notices to leave
 * and moves the pointer off the last control it hovered; `viewport(layout, size)` picks
 * another window size; `target` photographs one element instead of the page.
 */
export async function shoot(page, name, { show, quiet = false, viewport = (_layout, size) => size, target } = {}) {
  mkdirSync(screensDir, { recursive: true });
  for (const [layout, size] of [["wide", WIDE], ["narrow", NARROW]]) {
    await page.setViewportSize(viewport(layout, size));
    if (show) await show(layout);
    if (quiet) {
      await page.mouse.move(0, size.height - 1);
      await page.waitForFunction(() => document.querySelectorAll(".notice").length === 0, undefined, { timeout: 10000 });
    }
    for (const theme of ["light", "dark"]) {
      await page.emulateMedia({ colorScheme: theme, reducedMotion: "reduce" });
      await page.waitForTimeout(150);
      await (target ?? page).screenshot({ path: join(screensDir, `${name}-${theme}-${layout}.png`) });
    }
  }
  await page.setViewportSize(WIDE);
  await page.emulateMedia({ colorScheme: "light" });
}

/** A screen brought up by `show` after each resize, photographed without notices or hover. */
export const shootAll = (page, name, show) => shoot(page, name, { show, quiet: true });
