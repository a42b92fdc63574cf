import type { Engine } from "../../src/engine/engine";
import { defaultVault } from "../../src/engine/items/vault-ops";
import { saveItem } from "../../src/engine/items/item-ops";
import { createAccount } from "../../src/engine/session/create-account";
import { signIn } from "../../src/engine/session/sign-in";
import { testDevice, uniqueEmail, type FetchRewrite } from "./engines";

export const PASSWORD = "correct horse battery staple";

/** One account on two devices: A created it, B signed in. */
export async function pairedDevices(serverUrl: string, rewriteB?: FetchRewrite) {
  const a = testDevice();
  const email = uniqueEmail();
  const secretKey = await createAccount(a.engine, {
    serverUrl: serverUrl + "/",
    email,
    password: PASSWORD,
  });
  const b = testDevice(rewriteB ? { rewrite: rewriteB } : {});
  await signIn(b.engine, {
    serverUrl,
    email,
    secretKey: secretKey.toLowerCase(),
    password: PASSWORD,
  });
  return { a, b, email, secretKey };
}

export async function newLogin(engine: Engine, title: string, password = "hunter2") {
  const vault = await defaultVault(engine);
  if (vault === null) throw new Error("no vault");
  return saveItem(engine, {
    vaultId: vault.id,
    overview: { category: "login", title, urls: ["https://example.com"] },
    details: { fields: { username: "me@example.com", password } },
  });
}
