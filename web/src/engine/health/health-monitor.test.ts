import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setSettings } from "../core/settings-ops";
import { Engine } from "../engine";
import { saveItem, trashItem } from "../items/item-ops";
import { defaultVault } from "../items/vault-ops";
import { createAccount } from "../session/create-account";
import { MemoryStorageArea } from "../store/persistent-area";
import {
  startFakeBreachServices,
  sha1Upper,
  type FakeBreachServices,
} from "../testing/breach-fakes";
import { fastKeyOps } from "../testing/fast-kdf";
import { checkHealthNow, healthReport } from "./health-monitor";

let fake: FakeBreachServices;
let engine: Engine;
let vaultId: string;

beforeEach(async () => {
  fake = await startFakeBreachServices();
  engine = new Engine({
    storage: new MemoryStorageArea(),
    keyOps: fastKeyOps,
    snapshotDelayMs: Infinity,
    health: { rangeOrigin: fake.origin, catalogueOrigin: fake.origin },
  });
  await createAccount(engine, {
    serverUrl: null,
    email: "health@example.com",
    password: "correct horse battery staple",
  });
  const vault = await defaultVault(engine);
  if (vault === null) throw new Error("no vault");
  vaultId = vault.id;
});
afterEach(() => fake.close());

const listed = (password: string, count: number) => {
  const hash = sha1Upper(password);
  fake.ranges.set(hash.slice(0, 5), [`${hash.slice(5)}:${count}`]);
};

const login = (title: string, password: string, url = "https://shop.example.net") =>
  saveItem(engine, {
    vaultId,
    overview: { category: "login", title, urls: [url] },
    details: { fields: { password } },
  });

async function settledReport() {
  await engine.health.settled();
  return healthReport(engine);
}

describe("health checks on the engine", () => {
  it("with both checks off, nothing leaves the device, even on Check now", async () => {
    await login("Shop", "password");
    const report = await checkHealthNow(engine);
    expect(report.exposed.status).toBe("Turned off");
    expect(report.breached.status).toBe("Turned off");
    expect(report.result.counts.weak).toBe(1);
    await engine.health.settled();
    expect(fake.seen).toEqual([]);
  });

  it("runs when switched on, when the items change and on request; switched off it forgets", async () => {
    listed("leaked one", 12);
    listed("leaked two", 1);
    const one = await login("One", "leaked one");
    await login("Two", "leaked two");
    await login("Clean", "a clean and very long pass phrase 42");

    await setSettings(engine, { checkExposedPasswords: true });
    expect((await healthReport(engine)).exposed.status).toBe("Checking…");
    let report = await settledReport();
    expect(report.exposed).toMatchObject({ phase: "done", status: "2 found", found: 2 });
    expect(report.exposed.checkedAt).not.toBeNull();
    expect(
      report.result.issues.filter((i) => i.kind === "exposed").map((i) => [i.title, i.detail]),
    ).toEqual([
      ["One", "Seen 12 times in data breaches"],
      ["Two", "Seen 1 time in data breaches"],
    ]);
    expect(fake.seen).toHaveLength(3);

    // Nothing changed: no new run.
    expect((await healthReport(engine)).exposed.phase).toBe("done");

    // A changed set of items runs again; known prefixes come from the day's answers.
    const failing = sha1Upper("unreachable prefix").slice(0, 5);
    fake.failing.add(failing);
    await login("Far", "unreachable prefix");
    expect((await healthReport(engine)).exposed.phase).toBe("checking");
    report = await settledReport();
    expect(report.exposed.status).toBe(
      "Couldn't check 1 of 4 passwords. You may be offline. 2 found so far.",
    );
    expect(fake.seen.map((r) => r.url).slice(3)).toEqual([`/range/${failing}`]);

    // An item leaving the live set leaves the result at once.
    await trashItem(engine, one.id);
    expect((await healthReport(engine)).result.counts.exposed).toBe(1);

    fake.failing.clear();
    expect((await checkHealthNow(engine)).exposed.status).toBe("Checking…");
    expect((await settledReport()).exposed.status).toBe("1 found");

    await setSettings(engine, { checkExposedPasswords: false });
    report = await healthReport(engine);
    expect(report.exposed).toMatchObject({
      phase: "off",
      status: "Turned off",
      found: 0,
      checkedAt: null,
    });
    expect(report.result.counts.exposed).toBe(0);
  });

  it("shows the breach check's outcome and its failure", async () => {
    fake.catalogue = JSON.stringify([
      {
        Name: "Shop",
        Title: "Shop",
        Domain: "example.net",
        BreachDate: "2099-01-01",
        AddedDate: "2099-01-02T00:00:00Z",
      },
    ]);
    await login("Shop", "a clean and very long pass phrase 42");
    await setSettings(engine, { checkBreachedSites: true });
    await healthReport(engine);
    let report = await settledReport();
    expect(report.breached.status).toBe("1 found");
    expect(report.result.counts.breached).toBe(1);
    expect(report.exposed.status).toBe("Turned off");
    expect(fake.seen.map((r) => r.url)).toEqual(["/api/v3/breaches"]);

    const offline = new Engine({
      storage: new MemoryStorageArea(),
      keyOps: fastKeyOps,
      health: { rangeOrigin: "http://127.0.0.1:9", catalogueOrigin: "http://127.0.0.1:9" },
    });
    await createAccount(offline, {
      serverUrl: null,
      email: "offline@example.com",
      password: "correct horse battery staple",
    });
    await setSettings(offline, { checkBreachedSites: true, checkExposedPasswords: true });
    const vault = await defaultVault(offline);
    if (vault === null) throw new Error("no vault");
    await saveItem(offline, {
      vaultId: vault.id,
      overview: { category: "login", title: "A", urls: ["https://a.example"] },
      details: { fields: { password: "pw" } },
    });
    await healthReport(offline);
    await offline.health.settled();
    report = await healthReport(offline);
    const failed = {
      phase: "failed",
      status: "Couldn't check. You may be offline, or the service is unavailable.",
    };
    expect(report.exposed).toMatchObject(failed);
    expect(report.breached).toMatchObject(failed);
  });
});
