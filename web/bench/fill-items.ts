/** Benchmark vaults: many logins staged at once in the first vault, titled by ten words. */
import type { Engine } from "../src/engine/engine";
import { vaultCryptoKey } from "../src/engine/items/vault-access";
import { persist, readStaged, stageCreate } from "../src/engine/sync/staging";

export const WORDS = [
  "alpha",
  "bravo",
  "charlie",
  "delta",
  "echo",
  "foxtrot",
  "golf",
  "hotel",
  "india",
  "juliet",
];

export async function fillItems(engine: Engine, count: number): Promise<void> {
  const session = await engine.requireSession();
  const vaultId = (await engine.loadCache()).vaults[0]?.id ?? "";
  const key = await vaultCryptoKey(session, vaultId);
  await engine.exclusive(async () => {
    const staged = await readStaged(engine);
    const now = new Date().toISOString();
    for (let i = 0; i < count; i++) {
      const word = WORDS[i % WORDS.length] ?? "";
      const documents = {
        overview: {
          category: "login",
          title: `${word} account ${String(i)}`,
          urls: [`https://${word}${String(i)}.example.com/login`],
        },
        details: {
          fields: {
            username: `user${String(i)}@example.com`,
            password: `pw-${String(i)}-x7#Kp2!vQz9`,
            totp: "",
          },
        },
      };
      await stageCreate(staged, key, vaultId, documents, now);
    }
    await persist(engine, staged);
  });
}
