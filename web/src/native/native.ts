// Typed access to the native half: commands answer or reject with the native
// error text; events arrive through listeners.

import type { CommandMap, CommandName, EventMap, EventName } from "./commands";

export interface NativeTransport {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, fn: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __obelin?: NativeTransport;
  }
}

let transport: NativeTransport | undefined;

// Tests and the browser development mode install a mock here.
export function setNativeTransport(t: NativeTransport | undefined): void {
  transport = t;
}

function current(): NativeTransport {
  const t = transport ?? (typeof window === "undefined" ? undefined : window.__obelin);
  if (!t) throw new Error("Obelin's native half isn't available");
  return t;
}

export function invoke<C extends CommandName>(
  cmd: C,
  ...args: CommandMap[C]["args"] extends undefined ? [] : [CommandMap[C]["args"]]
): Promise<CommandMap[C]["result"]> {
  return current().invoke(cmd, args[0]);
}

export function listen<E extends EventName>(
  event: E,
  fn: (payload: EventMap[E]) => void,
): () => void {
  return current().listen(event, (payload) => {
    fn(payload as EventMap[E]);
  });
}
