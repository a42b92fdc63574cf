// A stand-in for the native half, for tests and for running the pages in a
// plain browser. Handlers answer commands; `emit` plays native events.

import type { CommandMap, CommandName } from "./commands";
import type { NativeTransport } from "./native";

// One answer per command of the table, typed by it: a mock cannot answer a
// command the native half does not have, nor with a shape it never sends.
export type MockHandler<C extends CommandName> = (
  args: CommandMap[C]["args"],
  window: string,
) => CommandMap[C]["result"] | Promise<CommandMap[C]["result"]>;
export type MockHandlers = { [C in CommandName]?: MockHandler<C> };

export interface MockNative extends NativeTransport {
  emit(event: string, payload: unknown): void;
  calls: { cmd: string; args: unknown }[];
}

export function createMockNative(handlers: MockHandlers = {}, window = "main"): MockNative {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: { cmd: string; args: unknown }[] = [];
  return {
    calls,
    async invoke(cmd, args) {
      calls.push({ cmd, args });
      const handler = (handlers as Record<string, MockHandler<CommandName> | undefined>)[cmd];
      if (!handler) throw new Error(`command ${cmd} not found`);
      return structuredClone(await handler((args ?? {}) as never, window));
    },
    listen(event, fn) {
      let set = listeners.get(event);
      if (!set) {
        set = new Set();
        listeners.set(event, set);
      }
      set.add(fn);
      return () => set.delete(fn);
    },
    emit(event, payload) {
      for (const fn of [...(listeners.get(event) ?? [])]) fn(structuredClone(payload));
    },
  };
}
