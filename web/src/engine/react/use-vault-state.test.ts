import { describe, expect, it } from "vitest";
import { Engine } from "../engine";
import type { EngineState } from "../store/records";
import { MemoryStorageArea } from "../store/persistent-area";
import { createAccount } from "../session/create-account";
import { lock } from "../session/unlock";
import { fastKeyOps } from "../testing/fast-kdf";
import { watchVaultState } from "./use-vault-state";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("watching the vault state", () => {
  it("delivers the state now and on each change, and nothing after it stops", async () => {
    const engine = new Engine({ storage: new MemoryStorageArea(), keyOps: fastKeyOps });
    const seen: EngineState["status"][] = [];
    const stop = watchVaultState(engine, (state) => seen.push(state.status));
    await settle();
    await createAccount(engine, {
      serverUrl: null,
      email: "watch@example.com",
      password: "correct horse battery staple",
    });
    await settle();
    await lock(engine);
    await settle();
    stop();
    engine.emit();
    await settle();
    expect(seen).toEqual(["no-account", "unlocked", "locked"]);
  });
});
