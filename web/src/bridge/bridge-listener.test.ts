import { afterEach, describe, expect, it } from "vitest";
import { createMockNative, type MockNative } from "../native/mock";
import { setNativeTransport } from "../native/native";
import { BridgeHandlers, startBridgeListener } from "./bridge-listener";

const ID = "0123456789abcdef0123456789abcdef";

async function setUp(register: (h: BridgeHandlers) => void): Promise<MockNative> {
  const replies: unknown[] = [];
  const mock = createMockNative({
    bridge_ready: () => null,
    bridge_reply: (args) => {
      replies.push(args);
      return null;
    },
  });
  setNativeTransport(mock);
  const handlers = new BridgeHandlers();
  register(handlers);
  await startBridgeListener(handlers);
  return mock;
}

async function settle(): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 0));
}

function replies(mock: MockNative): unknown[] {
  return mock.calls.filter((c) => c.cmd === "bridge_reply").map((c) => c.args);
}

afterEach(() => {
  setNativeTransport(undefined);
});

describe("bridge listener", () => {
  it("calls bridge_ready after it listens", async () => {
    const mock = await setUp(() => undefined);
    expect(mock.calls.map((c) => c.cmd)).toEqual(["bridge_ready"]);
  });

  it("answers with the handler's result, null for nothing, or its error text", async () => {
    const mock = await setUp((h) => {
      h.register("status", () => ({ status: "locked", email: null }));
      h.register("lock", () => undefined);
      h.register("search", () => Promise.reject(new Error("Obelin is locked")));
    });
    mock.emit("bridge:request", { id: ID, kind: "status", payload: null });
    mock.emit("bridge:request", { id: ID, kind: "lock", payload: null });
    mock.emit("bridge:request", { id: ID, kind: "search", payload: { query: "x" } });
    mock.emit("bridge:request", { id: ID, kind: "nope", payload: null });
    await settle();
    // Handlers run concurrently, so replies come in any order.
    const got = replies(mock);
    expect(got).toHaveLength(4);
    expect(got).toEqual(
      expect.arrayContaining([
        { id: ID, ok: true, data: { status: "locked", email: null } },
        { id: ID, ok: true, data: null },
        { id: ID, ok: false, error: "Obelin is locked" },
        { id: ID, ok: false, error: 'unknown request "nope"' },
      ]),
    );
  });

  it("ignores requests whose id is not 32 lower-case hex digits", async () => {
    const mock = await setUp((h) => {
      h.register("status", () => "ok");
    });
    for (const id of [ID.toUpperCase(), ID.slice(1), `${ID}0`, 42, undefined]) {
      mock.emit("bridge:request", { id, kind: "status", payload: null });
    }
    await settle();
    expect(replies(mock)).toEqual([]);
  });

  it("refuses a second handler for the same kind", () => {
    const handlers = new BridgeHandlers();
    handlers.register("status", () => null);
    expect(() => {
      handlers.register("status", () => null);
    }).toThrow('bridge handler for "status" already registered');
  });
});
