// A stand-in for the native half, for tests and for running the pages in a
// plain browser. Handlers answer commands; `emit` plays native events.

import type { NativeTransport } from "./native";

export type MockHandler = (args: unknown, window: string) => unknown;

export interface MockNative extends NativeTransport {
  emit(event: string, payload: unknown): void;
  calls: { cmd: string; args: unknown }[];
}

export function createMockNative(
  handlers: Record<string, MockHandler> = {},
  window = "main",
): MockNative {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: { cmd: string; args: unknown }[] = [];
  return {
    calls,
    async invoke(cmd, args) {
      calls.push({ cmd, args });
      const handler = handlers[cmd];
      if (!handler) throw new Error(`command ${cmd} not found`);
      return structuredClone(await handler(args ?? {}, window));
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
