import type { BridgeHandlers } from "../../bridge/bridge-listener";
import type { Observable } from "../core/capabilities";
import { lock, type LockDeps } from "../session/unlock";
import { credentialsHandler, type CredentialsDeps } from "./credentials";
import { fieldHandler } from "./field";
import { searchHandler } from "./search";

/** What these operations use of the engine. */
export type VaultHandlersDeps = Observable & LockDeps & CredentialsDeps;

/** The vault's answers to the native half's data requests, in their registration order. */
export function registerVaultHandlers(handlers: BridgeHandlers, engine: VaultHandlersDeps): void {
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
