// The vault window's side of the vault bridge: answers the native half's
// requests with registered handlers, then tells it that it listens.

import { invoke, listen } from "../native/native";

export type BridgeHandler = (payload: unknown) => unknown;

const REQUEST_ID = /^[0-9a-f]{32}$/;

export class BridgeHandlers {
  private readonly handlers = new Map<string, BridgeHandler>();

  register(kind: string, handler: BridgeHandler): void {
    if (this.handlers.has(kind)) {
      throw new Error(`bridge handler for "${kind}" already registered`);
    }
    this.handlers.set(kind, handler);
  }

  get(kind: string): BridgeHandler | undefined {
    return this.handlers.get(kind);
  }
}

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

async function answer(handlers: BridgeHandlers, request: unknown): Promise<void> {
  if (typeof request !== "object" || request === null) return;
  const { id, kind, payload } = request as { id?: unknown; kind?: unknown; payload?: unknown };
  if (typeof id !== "string" || !REQUEST_ID.test(id)) return;
  const kindText = typeof kind === "string" ? kind : String(kind);
  const handler = handlers.get(kindText);
  if (!handler) {
    await invoke("bridge_reply", { id, ok: false, error: `unknown request "${kindText}"` });
    return;
  }
  try {
    const data = (await handler(payload)) ?? null;
    await invoke("bridge_reply", { id, ok: true, data });
  } catch (e) {
    await invoke("bridge_reply", { id, ok: false, error: errorText(e) });
  }
}

// Starts listening and calls `bridge_ready`; answers the unlisten function.
export async function startBridgeListener(handlers: BridgeHandlers): Promise<() => void> {
  const stop = listen("bridge:request", (request) => {
    answer(handlers, request).catch((e: unknown) => {
      console.error("bridge reply failed", e);
    });
  });
  await invoke("bridge_ready");
  return stop;
}
