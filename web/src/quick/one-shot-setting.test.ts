import { describe, expect, it } from "vitest";
import type { Subscriber } from "../engine/core/capabilities";
import type { EngineState } from "../engine/store/records";
import { DEFAULT_SETTINGS, type Settings } from "../engine/store/settings";
import { followOneShotSetting } from "./one-shot-setting";

function fakeEngine(settings: Partial<Settings>) {
  let fn: Subscriber | null = null;
  let state = { status: "unlocked", settings: { ...DEFAULT_SETTINGS, ...settings } } as EngineState;
  return {
    engine: {
      state: () => Promise.resolve(state),
      subscribe: (f: Subscriber) => {
        fn = f;
        return () => {
          fn = null;
        };
      },
    },
    change: (next: Partial<Settings>) => {
      state = { ...state, settings: { ...state.settings, ...next } };
      fn?.(state);
    },
  };
}

describe("the one-shot clipboard setting", () => {
  it("is off by default, and the native half hears only real changes", async () => {
    const sent: boolean[] = [];
    const { engine, change } = fakeEngine({});
    await followOneShotSetting(engine, (on) => {
      sent.push(on);
      return Promise.resolve(null);
    });
    change({ autoLockMinutes: 5 });
    change({ oneShotClipboard: true });
    change({ theme: "dark" });
    // Copies that don't clear use the web clipboard, so one-shot can't apply to them.
    change({ clearClipboard: false });
    change({ clearClipboard: true });
    change({ oneShotClipboard: false });
    expect(sent).toEqual([false, true, false, true, false]);
  });

  it("tries again on the next change after a failed send", async () => {
    const sent: boolean[] = [];
    let fail = true;
    const { engine, change } = fakeEngine({ oneShotClipboard: true });
    await followOneShotSetting(engine, (on) => {
      sent.push(on);
      return fail ? Promise.reject(new Error("no native half")) : Promise.resolve(null);
    });
    await Promise.resolve();
    fail = false;
    change({ theme: "dark" });
    expect(sent).toEqual([true, true]);
  });
});
