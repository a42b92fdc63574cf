import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../src/engine/api/api-error";
import { normalizeServerUrl } from "../src/engine/api/server-url";
import { AutoLock } from "../src/engine/session/auto-lock";
import { setSettings } from "../src/engine/core/settings-ops";
import { srpLogin } from "../src/engine/session/srp-login";
import { createAccount } from "../src/engine/session/create-account";
import { toBase64Url } from "../src/engine/crypto/encoding";
import { randomBytes } from "../src/engine/crypto/primitives";
import { cleanApprovedOrigins, DEFAULT_SETTINGS } from "../src/engine/store/settings";
import { PASSWORD } from "./support/accounts";
import { testDevice } from "./support/engines";

type Handler = (path: string, init: RequestInit | undefined) => Response | Promise<Response>;

function fakeServer(handler: Handler) {
  const calls: string[] = [];
  const fetchImpl: typeof fetch = async (input, init) => {
    const url = new URL(
      typeof input === "string" ? input : input instanceof URL ? input.href : input.url,
    );
    calls.push(`${init?.method ?? "GET"} ${url.pathname}`);
    return handler(url.pathname, init);
  };
  return { calls, fetchImpl };
}

const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status });
const SERVER = "https://vault.example";

describe("server addresses", () => {
  it.each([
    ["  https://vault.example.com///  ", "https://vault.example.com"],
    ["http://localhost:8787/", "http://localhost:8787"],
    ["http://127.0.0.1:1", "http://127.0.0.1:1"],
    ["http://[::1]:9", "http://[::1]:9"],
  ])("keeps %s as %s", (typed, stored) => {
    expect(normalizeServerUrl(typed)).toBe(stored);
  });
  it.each(["http://vault.example.com", "ftp://x", "vault.example.com", "http://127.0.0.2"])(
    "refuses %s",
    (typed) => {
      expect(() => normalizeServerUrl(typed)).toThrow("Server address must start with https://");
    },
  );
});

describe("http", () => {
  it("turns error pages into API errors and tracks the online flag", async () => {
    let down = true;
    const { fetchImpl } = fakeServer(() => {
      if (down) throw new TypeError("network");
      return new Response("<html>oops</html>", { status: 500 });
    });
    const { engine } = testDevice({ fetch: fetchImpl });
    await expect(engine.http({ serverUrl: SERVER, path: "/v1/x" })).rejects.toThrow(
      "Can't reach the Obelin server",
    );
    expect((await engine.state()).online).toBe(false);
    down = false;
    const error = await engine.http({ serverUrl: SERVER, path: "/v1/x" }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status: 500, message: "HTTP 500", body: {} });
    expect((await engine.state()).online).toBe(true);
    await expect(engine.http({ serverUrl: null, path: "/v1/x" })).rejects.toThrow(
      "This vault is stored on this device only. Turn on sync in Settings to use this.",
    );
  });

  it("gives up at the time limit and reports offline", async () => {
    const { fetchImpl } = fakeServer(
      (_path, init) =>
        new Promise((_resolve, reject) => {
          init?.signal?.addEventListener("abort", () => {
            reject(new Error("aborted"));
          });
        }),
    );
    const { engine } = testDevice({ fetch: fetchImpl, timeoutMs: 20 });
    await expect(engine.http({ serverUrl: SERVER, path: "/v1/x" })).rejects.toThrow(
      "Can't reach the Obelin server",
    );
  });
});

describe("SRP sign-in", () => {
  const start = () =>
    json(200, {
      challengeId: "c1",
      accountId: "a1",
      kdf: { algo: "PBKDF2-HMAC-SHA256", iterations: 650000, salt: toBase64Url(randomBytes(16)) },
      srpSalt: "AAAA",
      B: toBase64Url(randomBytes(256)),
    });

  it.each([
    ["without M2", {}],
    ["with a wrong M2", { M2: toBase64Url(randomBytes(32)) }],
  ])("refuses a finish %s even when it carries a token", async (_name, extra) => {
    const { fetchImpl } = fakeServer((path) =>
      path.endsWith("/start") ? start() : json(200, { accessToken: "t", ...extra }),
    );
    const { engine } = testDevice({ fetch: fetchImpl });
    const error = await srpLogin(engine, SERVER, "me@example.com", () => 5n).catch(
      (e: unknown) => e,
    );
    expect(error).toMatchObject({
      status: 495,
      message: "The server could not prove its identity",
    });
  });

  it("maps the start answers to their texts and refuses weak key derivation", async () => {
    for (const [status, text] of [
      [404, "No account with that email on this server"],
      [429, "Too many attempts. Try again in a few minutes."],
    ] as const) {
      const { fetchImpl } = fakeServer(() => json(status, { error: "x" }));
      await expect(
        srpLogin(testDevice({ fetch: fetchImpl }).engine, SERVER, "e", () => 1n),
      ).rejects.toThrow(text);
    }
    const weak = fakeServer(() =>
      json(200, {
        challengeId: "c",
        accountId: "a",
        kdf: { algo: "PBKDF2-HMAC-SHA256", iterations: 649999, salt: "AAAAAAAAAAAAAAAAAAAAAA" },
        srpSalt: "AA",
        B: "AA",
      }),
    );
    await expect(
      srpLogin(testDevice({ fetch: weak.fetchImpl }).engine, SERVER, "e", () => 1n),
    ).rejects.toMatchObject({ status: 495 });
  });
});

describe("tokens", () => {
  it("while a second factor is owed, sync reports 428 without any traffic", async () => {
    const { calls, fetchImpl } = fakeServer(() => json(500, {}));
    const { engine } = testDevice({ fetch: fetchImpl });
    await createAccount(engine, { serverUrl: null, email: "me@example.com", password: PASSWORD });
    const profile = await engine.requireProfile();
    await engine.local.set("profile", { ...profile, serverUrl: SERVER });
    await engine.setSessionToken(null);
    await engine.session.set("mfa-needed", true);
    await expect(engine.ensureToken()).rejects.toMatchObject({
      status: 428,
      message: "Verify it's you to keep syncing",
    });
    await engine.sync();
    expect(calls).toEqual([]);
    expect((await engine.state()).syncError).toBe("Verify it's you to keep syncing");
    expect((await engine.state()).verifyToSync).toBe(true);
  });

  it("retries a 401 once with a fresh token, and a second 401 reaches the caller", async () => {
    const { engine } = testDevice();
    await createAccount(engine, { serverUrl: null, email: "me@example.com", password: PASSWORD });
    await engine.setSessionToken("first");
    const tokens: string[] = [];
    const ensure = vi.spyOn(engine, "ensureToken");
    ensure.mockResolvedValueOnce("first").mockResolvedValueOnce("second");
    const op = (token: string) => {
      tokens.push(token);
      return Promise.reject(new ApiError(401, "no"));
    };
    await expect(engine.withAuthRetry(op)).rejects.toMatchObject({ status: 401 });
    expect(tokens).toEqual(["first", "second"]);
  });
});

describe("settings and auto-lock", () => {
  it("merges stored settings over the defaults and cleans approved origins", async () => {
    const { engine } = testDevice();
    expect(await engine.getSettings()).toEqual(DEFAULT_SETTINGS);
    const next = await setSettings(engine, {
      autoLockMinutes: 1,
      signupApprovedOrigins: ["*", "https://a.example/path", "https://a.example"],
    });
    expect(next).toMatchObject({
      autoLockMinutes: 1,
      clearClipboard: true,
      signupApprovedOrigins: ["*", "https://a.example"],
    });
    expect(() => cleanApprovedOrigins(["http://a.example"])).toThrow(
      "Use an HTTPS website address",
    );
    expect(() => cleanApprovedOrigins(["https://u:p@a.example"])).toThrow(
      "Use an HTTPS website address",
    );
    expect(() =>
      cleanApprovedOrigins(Array.from({ length: 101 }, (_, i) => `https://a${String(i)}.example`)),
    ).toThrow("Enter up to 100 HTTPS websites");
  });

  it("locks one minute after the last call, and never with 0", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const { engine } = testDevice();
      await createAccount(engine, { serverUrl: null, email: "me@example.com", password: PASSWORD });
      await setSettings(engine, { autoLockMinutes: 1 });
      const autoLock = new AutoLock(engine);
      autoLock.start();
      await autoLock.rearm();
      await vi.advanceTimersByTimeAsync(59000);
      await autoLock.rearm();
      await vi.advanceTimersByTimeAsync(59000);
      expect((await engine.state()).status).toBe("unlocked");
      await vi.advanceTimersByTimeAsync(2000);
      expect((await engine.state()).status).toBe("locked");

      await engine.session.set("unlocked", {
        privateKey: "",
        symKey: "",
        publicKey: "",
        vaultKeys: {},
        x: "1",
        unlockedAt: 0,
      });
      await setSettings(engine, { autoLockMinutes: 0 });
      await autoLock.rearm();
      await vi.advanceTimersByTimeAsync(24 * 3600000);
      expect((await engine.state()).status).toBe("unlocked");
    } finally {
      vi.useRealTimers();
    }
  });
});
