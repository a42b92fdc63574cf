/**
 * Key rotation of a shared vault with 10,000 items: the manager re-seals every item under a new
 * key and uploads it in one request. Prints the time, the requests made and the bytes sent, with
 * the progress the screen would show, and how long the other member takes to follow.
 */
import { listItems } from "../src/engine/items/item-ops";
import { createAccount } from "../src/engine/session/create-account";
import { MemoryStorageArea } from "../src/engine/store/persistent-area";
import { fastKeyOps } from "../src/engine/testing/fast-kdf";
import { engineHost } from "../src/sharing/engine-wiring";
import {
  acceptInvitation,
  findRecipient,
  inviteMember,
  listInvitations,
} from "../src/sharing/invitations";
import { rotateVaultKey } from "../src/sharing/member-removal";
import { myFingerprint } from "../src/sharing/my-fingerprint";
import { serverBinary, startServer } from "../tests/support/server";
import { engineWithSharing } from "../tests/support/sharing-accounts";
import { fillItems } from "./fill-items";

const ITEMS = 10000;
const PASSWORD = "correct horse battery staple";

const print = (label: string, value: string) => {
  console.log(`${label.padEnd(60)} ${value}`);
};

function countingDevice() {
  const counts = { requests: 0, bytes: 0 };
  const fetchImpl: typeof fetch = (input, init) => {
    counts.requests += 1;
    if (typeof init?.body === "string") counts.bytes += init.body.length;
    return fetch(input, init);
  };
  const engine = engineWithSharing({
    storage: new MemoryStorageArea(),
    keyOps: fastKeyOps,
    fetch: fetchImpl,
    timeoutMs: 120000,
  });
  return { engine, host: engineHost(engine), counts };
}

if (serverBinary() === null) {
  print(
    `rotation of a ${String(ITEMS)}-item shared vault`,
    "skipped: obelin-server not built (set OBELIN_SERVER_BIN)",
  );
} else {
  const server = await startServer();
  try {
    const a = countingDevice();
    const b = countingDevice();
    await createAccount(a.engine, {
      serverUrl: server.url,
      email: "rotation-a@example.com",
      password: PASSWORD,
    });
    await createAccount(b.engine, {
      serverUrl: server.url,
      email: "rotation-b@example.com",
      password: PASSWORD,
    });
    await fillItems(a.engine, ITEMS);
    await a.engine.sync();
    const vaultId = (await a.engine.loadCache()).vaults[0]?.id ?? "";
    await inviteMember(
      a.host,
      vaultId,
      await findRecipient(a.host, "rotation-b@example.com"),
      "editor",
      await myFingerprint(b.host),
    );
    const [invitation] = await listInvitations(b.host);
    await acceptInvitation(b.host, invitation?.id ?? "", await myFingerprint(a.host));
    print(
      "items the other member holds before the rotation",
      String((await listItems(b.engine)).filter((i) => i.vaultId === vaultId).length),
    );

    const before = { ...a.counts };
    let last = "";
    let start = performance.now();
    const version = await rotateVaultKey(a.host, vaultId, (phase, done, total) => {
      const line = `${phase} ${String(done)}/${String(total)}`;
      if (phase !== "sealing" || done === total || done % 2048 === 0) {
        if (line !== last)
          console.log(`  progress: ${line} at ${(performance.now() - start).toFixed(0)} ms`);
        last = line;
      }
    });
    const elapsed = performance.now() - start;
    print(
      `rotation of ${String(ITEMS)} items to key version ${String(version)} (goal < 20000 ms)`,
      `${elapsed.toFixed(0)} ms`,
    );
    print(
      "requests during the rotation (sync before it included)",
      String(a.counts.requests - before.requests),
    );
    print(
      "bytes sent during the rotation",
      `${((a.counts.bytes - before.bytes) / 1048576).toFixed(1)} MiB`,
    );

    start = performance.now();
    await b.engine.sync();
    const opened = (await listItems(b.engine)).filter((i) => i.vaultId === vaultId).length;
    print(
      `other member takes the new key and re-reads ${String(opened)} items`,
      `${(performance.now() - start).toFixed(0)} ms`,
    );
  } finally {
    await server.stop();
  }
}
