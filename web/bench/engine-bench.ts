/**
 * Vault engine figures: key derivation at the production count, item seal/open rates
 * for a typical login, opening 10,000 items, and the SRP proof. Runs in Node and in
 * WebKitGTK (engine-bench.sh runs both); prints one line per figure.
 */
import { createAccountMaterial } from "../src/engine/account/create-account-material";
import { deriveUnlockKeys } from "../src/engine/account/derive-unlock-keys";
import { KDF_ALGO, KDF_ITERATIONS } from "../src/engine/account/kdf";
import { generateSecretKey } from "../src/engine/account/secret-key";
import { bigIntToBytes, bytesToBigInt, mod, modPow } from "../src/engine/crypto/bigint";
import { toBase64Url } from "../src/engine/crypto/encoding";
import { importAesKey, randomBytes, randomUuid } from "../src/engine/crypto/primitives";
import { srpClientProof, srpClientStart, srpVerifier } from "../src/engine/crypto/srp-client";
import { runCryptoSelfTests } from "../src/engine/crypto/self-test";
import { SRP_N } from "../src/engine/crypto/srp-group";
import { generateSshKey } from "../src/engine/generators/ssh-key";
import { sealItem } from "../src/engine/records/item-seal";
import { openItemRow } from "../src/engine/records/open-item-row";
import type { ItemRow } from "../src/engine/records/types";

const ms = (start: number) => performance.now() - start;
const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;
const print = (label: string, value: string) => {
  console.log(`${label.padEnd(52)} ${value}`);
};

const vaultId = randomUuid();
const login = () => ({
  overview: {
    category: "login",
    title: "Example account " + randomUuid().slice(0, 8),
    urls: ["https://accounts.example.com/login"],
    tags: ["work"],
  },
  details: {
    fields: {
      username: "someone@example.com",
      password: "x7#Kp2!vQz9@Lm4$Rt8w",
      totp: "",
      notes: "Recovery e-mail is the personal one.",
    },
    passwordHistory: [{ value: "older password", changedAt: "2026-01-01T00:00:00.000Z" }],
  },
});

async function benchDerive(): Promise<void> {
  const kdf = { algo: KDF_ALGO, iterations: KDF_ITERATIONS, salt: toBase64Url(randomBytes(16)) };
  const secretKey = generateSecretKey().text;
  const times: number[] = [];
  for (let i = 0; i < 3; i++) {
    const start = performance.now();
    await deriveUnlockKeys("correct horse battery staple", secretKey, randomUuid(), kdf);
    times.push(ms(start));
  }
  print(
    `deriveUnlockKeys at ${KDF_ITERATIONS} iterations (median of 3)`,
    `${median(times).toFixed(0)} ms`,
  );
}

async function sealRows(count: number, vaultKey: CryptoKey): Promise<ItemRow[]> {
  const rows: ItemRow[] = [];
  for (let i = 0; i < count; i++) {
    const id = randomUuid();
    const sealed = await sealItem(vaultKey, vaultId, id, login());
    rows.push({
      id,
      vaultId,
      ...sealed,
      version: 1,
      seq: i,
      deletedAt: null,
      updatedAt: "2026-01-01T00:00:00.000Z",
      pending: false,
    });
  }
  return rows;
}

async function benchItems(): Promise<void> {
  const vaultKey = await importAesKey(randomBytes(32));
  const count = 2000;
  let start = performance.now();
  const rows = await sealRows(count, vaultKey);
  print(
    "items sealed per second (overview + details)",
    `${Math.round(count / (ms(start) / 1000))}`,
  );

  start = performance.now();
  for (const row of rows) await openItemRow(row, vaultKey);
  print("items opened per second, one after another", `${Math.round(count / (ms(start) / 1000))}`);

  const many = await sealRows(10000, vaultKey);
  const sequential: number[] = [];
  const concurrent: number[] = [];
  for (let run = 0; run < 5; run++) {
    start = performance.now();
    for (const row of many) await openItemRow(row, vaultKey);
    sequential.push(ms(start));
    start = performance.now();
    const opened = await Promise.all(many.map((row) => openItemRow(row, vaultKey)));
    concurrent.push(ms(start));
    if (opened.some((item) => item === null)) throw new Error("an item did not open");
  }
  const figure = (times: number[]) =>
    `${median(times).toFixed(0)} ms (best ${Math.min(...times).toFixed(0)} ms)`;
  print("open 10,000 items, one after another (median of 5)", figure(sequential));
  print("open 10,000 items, all at once (median of 5)", figure(concurrent));
}

async function benchSrp(): Promise<void> {
  const x = mod(bytesToBigInt(randomBytes(32)), SRP_N);
  const v = bytesToBigInt(srpVerifier(x));
  const B = bigIntToBytes(mod(3n * v + modPow(2n, bytesToBigInt(randomBytes(32)), SRP_N), SRP_N));
  const salt = randomBytes(16);
  const times: number[] = [];
  for (let i = 0; i < 20; i++) {
    const start = performance.now();
    const { a, A } = srpClientStart();
    await srpClientProof({ a, x, A, B, identity: vaultId, salt });
    times.push(ms(start));
  }
  print("SRP client start + proof (median of 20)", `${median(times).toFixed(1)} ms`);
}

async function benchOnce(label: string, work: () => Promise<unknown>): Promise<void> {
  const start = performance.now();
  await work();
  print(label, `${ms(start).toFixed(0)} ms`);
}

async function main(): Promise<void> {
  const runtime = typeof process === "undefined" ? navigator.userAgent : `Node ${process.version}`;
  console.log(`vault engine benchmark in ${runtime}`);
  const start = performance.now();
  const report = await runCryptoSelfTests();
  print(
    "crypto self-test",
    `${report.ok ? "passed" : "FAILED: " + report.failures.join(", ")} in ${ms(start).toFixed(0)} ms`,
  );
  await benchDerive();
  await benchItems();
  await benchSrp();
  await benchOnce(`createAccountMaterial at ${KDF_ITERATIONS} iterations`, () =>
    createAccountMaterial("someone@example.com", "a master password"),
  );
  await benchOnce("generateSshKey (Ed25519)", () => generateSshKey("bench"));
}

main().then(
  () => {
    console.log("bench done");
  },
  (error: unknown) => {
    console.log(`bench failed: ${String(error)}`);
  },
);
