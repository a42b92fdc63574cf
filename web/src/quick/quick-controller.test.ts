import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createMockNative, type MockHandlers } from "../native/mock";
import { QuickController, SEARCH_DELAY_MS } from "./quick-controller";
import type { QuickHit } from "./quick-model";

const app = { name: "Slack", bundleId: null, exe: "slack", title: "General" };

function hit(id: string, extra: Partial<QuickHit> = {}): QuickHit {
  return {
    id,
    title: id,
    category: "login",
    host: null,
    hasPassword: true,
    hasTotp: false,
    matched: false,
    ...extra,
  };
}

function setUp(handlers: MockHandlers) {
  const native = createMockNative(
    {
      quick_context: () => ({ app }),
      quick_status: () => ({ status: "unlocked", email: null }),
      ...handlers,
    },
    "quick",
  );
  let focused = 0;
  const controller = new QuickController(native, () => {
    focused += 1;
  });
  return { native, controller, focusCount: () => focused };
}

const flush = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("Quick Access view", () => {
  it("starts from quick_context, focuses the search and searches once unlocked", async () => {
    const { native, controller, focusCount } = setUp({
      quick_search: () => [hit("b"), hit("a", { matched: true })],
    });
    await controller.start();
    await flush();
    expect(controller.state.app).toEqual(app);
    expect(controller.state.status).toBe("unlocked");
    expect(focusCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    expect(native.calls.filter((c) => c.cmd === "quick_search")).toEqual([
      { cmd: "quick_search", args: { query: "" } },
    ]);
    expect(controller.state.hits.map((h) => h.id)).toEqual(["a", "b"]);
  });

  it("debounces typing and uses only the latest answer", async () => {
    const answers: Record<string, { resolve: (v: QuickHit[]) => void }> = {};
    const { native, controller } = setUp({
      quick_search: (args) =>
        new Promise<QuickHit[]>((resolve) => {
          answers[args.query] = { resolve };
        }),
    });
    await controller.start();
    await flush();
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    controller.setQuery("s");
    await vi.advanceTimersByTimeAsync(30);
    controller.setQuery("sl");
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS - 1);
    expect(native.calls.filter((c) => c.cmd === "quick_search")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    controller.setQuery("sla");
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    const queries = native.calls
      .filter((c) => c.cmd === "quick_search")
      .map((c) => (c.args as { query: string }).query);
    expect(queries).toEqual(["", "sl", "sla"]);
    answers.sla?.resolve([hit("new")]);
    await flush();
    answers.sl?.resolve([hit("old")]); // slower, earlier answer: discarded
    await flush();
    expect(controller.state.hits.map((h) => h.id)).toEqual(["new"]);
  });

  it("a locked search error shows the locked panel; others show the error", async () => {
    let error = "Obelin is LOCKED";
    const { controller } = setUp({
      quick_search: () => {
        throw new Error(error);
      },
    });
    await controller.start();
    await flush();
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    expect(controller.state.status).toBe("locked");
    expect(controller.state.error).toBeNull();
    controller.reset(app);
    error = "Obelin didn't answer in time";
    await flush();
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    expect(controller.state.error).toBe("Obelin didn't answer in time");
  });

  it("a failing status shows unavailable; a context event resets the view", async () => {
    const { native, controller } = setUp({
      quick_status: () => {
        throw new Error("nope");
      },
    });
    await controller.start();
    await flush();
    expect(controller.state.status).toBe("unavailable");
    controller.state = { ...controller.state, query: "x", error: "old" };
    native.emit("quick:context", { app: null });
    expect(controller.state).toMatchObject({ app: null, query: "", error: null, selected: 0 });
  });

  it("Enter fills an identity with its default typing field and a login with mode login", async () => {
    const { native, controller } = setUp({ quick_fill_field: () => null, quick_fill: () => null });
    controller.state = {
      ...controller.state,
      hits: [hit("me", { category: "identity", fields: ["phone", "fullName"] }), hit("l")],
    };
    const keys = {
      ctrlKey: false,
      altKey: false,
      metaKey: false,
      isComposing: false,
      hasSelection: false,
    };
    controller.key({ ...keys, key: "Enter", shiftKey: false });
    await flush();
    controller.select(1);
    controller.key({ ...keys, key: "Enter", shiftKey: true });
    await flush();
    expect(native.calls.filter((c) => c.cmd.startsWith("quick_fill"))).toEqual([
      { cmd: "quick_fill_field", args: { itemId: "me", key: "fullName" } },
      { cmd: "quick_fill", args: { itemId: "l", mode: "login", submit: true } },
    ]);
  });

  it("runs one action at a time, shows its failure and never hides on blur while busy", async () => {
    let finish: (() => void) | undefined;
    const { native, controller, focusCount } = setUp({
      quick_fill: () =>
        new Promise((_resolve, reject) => {
          finish = () => {
            reject(new Error("Another fill is in progress. Try again when it finishes."));
          };
        }),
      quick_hide: () => null,
    });
    controller.focusGained();
    const first = controller.fill(hit("a"), "login", false);
    void controller.fill(hit("b"), "login", false); // ignored: busy
    controller.focusLost();
    expect(native.calls.map((c) => c.cmd)).toEqual(["quick_fill"]);
    const before = focusCount();
    finish?.();
    await first;
    expect(controller.state.error).toBe("Another fill is in progress. Try again when it finishes.");
    expect(controller.state.busy).toBe(false);
    expect(focusCount()).toBe(before + 1);
    controller.focusGained();
    controller.focusLost();
    expect(native.calls.at(-1)).toEqual({ cmd: "quick_hide", args: { restore: false } });
  });
});
