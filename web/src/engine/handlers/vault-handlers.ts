import type { BridgeHandlers } from "../../bridge/bridge-listener";
import type { Engine } from "../core/engine";
import { lock } from "../core/unlock";
import { credentialsHandler } from "./credentials";
import { fieldHandler } from "./field";
import { searchHandler } from "./search";

/** The vault's answers to the native half's data requests, in their registration order. */
export function registerVaultHandlers(handlers: BridgeHandlers, engine: Engine): void {
  handlers.register("status", async () => {
    const state = await engine.state();
    return { status: state.status, email: state.email };
  });
  handlers.register("lock", async () => {
    await lock(engine);
    return null;
  });
  handlers.register("search", (payload) => searchHandler(engine, payload));
  handlers.register("field", (payload) => fieldHandler(engine, payload));
  handlers.register("credentials", (payload) => credentialsHandler(engine, payload));
}
