import { describe, expect, it } from "vitest";
import { listItems, saveItem } from "../src/engine/items/item-ops";
import { createVault, defaultVault, listVaults } from "../src/engine/items/vault-ops";
import { createAccount } from "../src/engine/session/create-account";
import { signIn } from "../src/engine/session/sign-in";
import { engineHost } from "../src/sharing/engine-wiring";
import * as texts from "../src/sharing/texts";
import { setTravelMode, setVaultTravelSafe, travelStatus } from "../src/sharing/travel";
import { PASSWORD } from "./support/accounts";
import { testDevice, uniqueEmail } from "./support/engines";
import { engineWithSharing } from "./support/sharing-accounts";
import { haveServer, useTestServer } from "./support/test-server";

describe.runIf(haveServer)("travel safety against the real server", () => {
  const server = useTestServer();

  it("hides unsafe vaults with their items and files on every device, and brings them back", async () => {
    const a = testDevice({ make: engineWithSharing });
    const email = uniqueEmail();
    const secretKey = await createAccount(a.engine, {
      serverUrl: server().url,
      email,
      password: PASSWORD,
    });
    const personal = await defaultVault(a.engine);
    const work = await createVault(a.engine, "Work");
    const secret = await saveItem(a.engine, {
      vaultId: work.id,
      overview: { category: "login", title: "VPN" },
      details: { fields: { password: "x" } },
    });
    await saveItem(a.engine, {
      vaultId: personal?.id ?? "",
      overview: { category: "note", title: "Passport copy" },
      details: { fields: { notes: "n" } },
    });
    await a.engine.sync();

    const dropped: string[][] = [];
    const b = testDevice({
      make: engineWithSharing,
      hooks: {
        dropAttachmentFiles: (_engine, ids) => {
          dropped.push([...ids]);
        },
      },
    });
    await signIn(b.engine, { serverUrl: server().url, email, secretKey, password: PASSWORD });
    const names = async () => (await listVaults(b.engine)).map((v) => v.name).sort();
    expect(await names()).toEqual(["Personal", "Work"]);

    const hostA = engineHost(a.engine);
    await setVaultTravelSafe(hostA, personal?.id ?? "", true);
    await setTravelMode(hostA, true);
    expect(await travelStatus(hostA)).toEqual({ enabled: true });
    await b.engine.sync();
    expect(await names()).toEqual(["Personal"]);
    expect((await listItems(b.engine)).map((i) => i.overview.title)).toEqual(["Passport copy"]);
    expect(
      Object.values((await b.engine.loadCache()).items).some((row) => row.vaultId === work.id),
    ).toBe(false);
    expect((await b.engine.requireSession()).vaultKeys[work.id]).toBeUndefined();
    expect(dropped).toEqual([[secret.id]]);

    const hostB = engineHost(b.engine);
    const sent = b.requests.length;
    await expect(setTravelMode(hostB, false)).rejects.toThrow(texts.TRAVEL_NEEDS_PASSWORD);
    await expect(setTravelMode(hostB, false, "")).rejects.toThrow(texts.TRAVEL_NEEDS_PASSWORD);
    expect(b.requests.length).toBe(sent);
    await expect(setTravelMode(hostB, false, "not my password")).rejects.toThrow(
      "Wrong master password",
    );
    expect(await setTravelMode(hostB, false, PASSWORD)).toBe(texts.TRAVEL_OFF_DONE);
    expect(await names()).toEqual(["Personal", "Work"]);
    expect((await listItems(b.engine)).map((i) => i.overview.title).sort()).toEqual([
      "Passport copy",
      "VPN",
    ]);
    await a.engine.sync();
    expect((await listItems(a.engine)).map((i) => i.overview.title).sort()).toEqual([
      "Passport copy",
      "VPN",
    ]);
    expect((await b.engine.state()).syncError).toBeNull();
  });
});
