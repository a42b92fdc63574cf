import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BridgeHandlers } from "../../bridge/bridge-listener";
import { Engine } from "../engine";
import { listItems, saveItem, trashItem } from "../items/item-ops";
import { defaultVault } from "../items/vault-ops";
import { createAccount } from "../session/create-account";
import { lock } from "../session/unlock";
import { MemoryStorageArea } from "../store/persistent-area";
import { fastKeyOps } from "../testing/fast-kdf";
import {
  CAPTURE_EXPIRED,
  CAPTURE_LOCKED,
  CaptureOffers,
  captureOfferHandler,
  registerCaptureHandler,
  type CaptureReply,
} from "./capture-offer";
import {
  CAPTURE_NEEDS_REPLACE,
  CAPTURE_OTHER_ACCOUNT,
  CAPTURE_SAME_VALUE,
  CAPTURE_WRONG_ITEM,
  captureCandidates,
  saveCapture,
  type CaptureChoice,
} from "./capture-save";
import { NOTHING_USABLE } from "./capture-text";

const CODES = "abcd-1111\r\nbcde-2222\r\ncdef-3333\r\ndefg-4444";
const KEY = "sk_live_0123456789abcdefghij";
let engine: Engine;
let vaultId: string;
let offers: CaptureOffers;

async function add(
  category: string,
  title: string,
  fields: Record<string, string>,
  urls?: string[],
) {
  return saveItem(engine, {
    vaultId,
    overview: urls === undefined ? { category, title } : { category, title, urls },
    details: { fields },
  });
}

/** Offers `text` as the native half would, and hands back the open offer and its answer. */
async function offer(text: string, app: unknown = { name: "Terminal" }) {
  const before = offers.current()?.id;
  const reply = captureOfferHandler(engine, offers, { text, app });
  await vi.waitFor(() => {
    expect(offers.current()?.id ?? before).not.toBe(before);
  });
  const open = offers.current();
  if (open === null) throw new Error("no offer");
  return { id: open.id, open, reply };
}

async function field(itemId: string, key: string) {
  const item = (await listItems(engine)).find((i) => i.id === itemId);
  return item?.details.fields[key];
}

beforeEach(async () => {
  engine = new Engine({ storage: new MemoryStorageArea(), keyOps: fastKeyOps });
  await createAccount(engine, {
    serverUrl: null,
    email: "ann@example.com",
    password: "correct horse battery staple",
  });
  const vault = await defaultVault(engine);
  if (vault === null) throw new Error("no vault");
  vaultId = vault.id;
  offers = new CaptureOffers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("receiving an offer", () => {
  it("refuses unusable text before anything else, then a locked vault", async () => {
    for (const text of ["", " \u200b ", "a\u0007b", "x".repeat(16385), null])
      await expect(captureOfferHandler(engine, offers, { text })).rejects.toThrow(NOTHING_USABLE);
    await lock(engine);
    await expect(captureOfferHandler(engine, offers, { text: "\u0000" })).rejects.toThrow(
      NOTHING_USABLE,
    );
    await expect(captureOfferHandler(engine, offers, { text: KEY })).rejects.toThrow(
      CAPTURE_LOCKED,
    );
    expect(offers.current()).toBeNull();
  });

  it("keeps the guess, the masked previews, the cleaned app and the account, never the text", async () => {
    const { open } = await offer(CODES, {
      name: `  ${"N".repeat(120)}`,
      bundleId: "  ",
      developer: "Term\u202eCorp ",
    });
    expect(open).toMatchObject({
      guess: "recoveryCodes",
      previews: { recoveryCodes: "4 codes", secretKey: "abcd••••••••••••44 (39 characters)" },
      app: { name: "N".repeat(100), developer: "TermCorp" },
      account: "local|ann@example.com",
    });
    expect(open.app).not.toHaveProperty("bundleId");
    expect(JSON.stringify(open)).not.toContain("bcde-2222");
    const { open: unnamed } = await offer(KEY, { name: " \u200b" });
    expect(unnamed.app).toEqual({ name: "the app" });
    expect(unnamed.guess).toBe("secretKey");
  });

  it("ends with exactly one cancelled answer when replaced, expired or locked", async () => {
    const first = await offer(KEY);
    const second = await offer(CODES);
    await expect(first.reply).resolves.toEqual({ status: "cancelled" });
    expect(() => offers.textFor(first.id)).toThrow(CAPTURE_EXPIRED);
    expect(offers.textFor(second.id)).toBe("abcd-1111\nbcde-2222\ncdef-3333\ndefg-4444");

    const stop = registerCaptureHandler(new BridgeHandlers(), engine, offers);
    await lock(engine);
    await expect(second.reply).resolves.toEqual({ status: "cancelled" });
    expect(offers.current()).toBeNull();
    expect(() => offers.textFor(second.id)).toThrow(CAPTURE_EXPIRED);
    stop();

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const timed = new CaptureOffers();
    const answers: CaptureReply[] = [];
    void timed.open(KEY, { name: "x" }, "a").then((r) => answers.push(r));
    const id = timed.current()?.id ?? "";
    vi.advanceTimersByTime(119999);
    expect(timed.textFor(id)).toBe(KEY);
    vi.advanceTimersByTime(1);
    await Promise.resolve();
    expect(answers).toEqual([{ status: "cancelled" }]);
    timed.finish(id, { status: "saved", title: "late" });
    await Promise.resolve();
    expect(answers).toHaveLength(1);
  });

  it("registers once, as captureOffer", () => {
    const handlers = new BridgeHandlers();
    registerCaptureHandler(handlers, engine, offers)();
    expect(handlers.get("captureOffer")).toBeTypeOf("function");
    expect(() => registerCaptureHandler(handlers, engine, offers)).toThrow(
      'bridge handler for "captureOffer" already registered',
    );
  });
});

describe("choosing where it goes", () => {
  it("lists live items of the kind's category that match the search, by title", async () => {
    await add("api", "Zeta API", { secretKey: "old" }, ["https://zeta.example"]);
    await add("api", "alpha API", {});
    const gone = await add("api", "Gone API", {});
    await trashItem(engine, gone.id);
    await saveItem(engine, {
      vaultId,
      overview: { category: "api", title: "Archived API", archived: true },
      details: { fields: {} },
    });
    await add("login", "GitHub", { recoveryCodes: "x" }, ["https://github.com"]);
    await add("login", "Bank", {});

    expect(await captureCandidates(engine, "secretKey", "")).toMatchObject([
      { title: "alpha API", where: "No website", hasValue: false },
      { title: "Zeta API", where: "https://zeta.example", hasValue: true },
    ]);
    expect(await captureCandidates(engine, "recoveryCodes", " GITHUB.com ")).toMatchObject([
      { title: "GitHub", hasValue: true },
    ]);
    expect(await captureCandidates(engine, "recoveryCodes", "bank")).toMatchObject([
      { title: "Bank", hasValue: false },
    ]);
  });
});

describe("saving", () => {
  it("saves a key as a new API item, titled as typed or after the app", async () => {
    const typed = await offer(KEY);
    const long = `  ${"T".repeat(250)} `;
    await saveCapture(engine, offers, typed.id, {
      kind: "secretKey",
      target: { type: "new", title: long },
    });
    await expect(typed.reply).resolves.toEqual({ status: "saved", title: "T".repeat(200) });

    const plain = await offer(KEY, { name: "Terminal" });
    await saveCapture(engine, offers, plain.id, {
      kind: "secretKey",
      target: { type: "new", title: "   " },
    });
    await expect(plain.reply).resolves.toEqual({ status: "saved", title: "Terminal API key" });
    const saved = (await listItems(engine)).find((i) => i.overview.title === "Terminal API key");
    expect(saved?.overview.category).toBe("api");
    expect(saved?.details.fields.secretKey).toBe(KEY);
  });

  it("stores recovery codes on a login one per line, replacing only when ticked", async () => {
    const login = await add("login", "GitHub", { recoveryCodes: "old-codes" });
    const codes = " aaaa-1111  bbbb-2222 cccc-3333\tdddd-4444 ";
    const choice = (replace: boolean): CaptureChoice => ({
      kind: "recoveryCodes",
      target: { type: "existing", itemId: login.id, replace },
    });
    const { id, reply } = await offer(codes);
    await expect(saveCapture(engine, offers, id, choice(false))).rejects.toThrow(
      CAPTURE_NEEDS_REPLACE,
    );
    expect(await field(login.id, "recoveryCodes")).toBe("old-codes");
    await saveCapture(engine, offers, id, choice(true));
    await expect(reply).resolves.toEqual({ status: "saved", title: "GitHub" });
    expect(await field(login.id, "recoveryCodes")).toBe(
      "aaaa-1111\nbbbb-2222\ncccc-3333\ndddd-4444",
    );

    const again = await offer("aaaa-1111\nbbbb-2222\ncccc-3333\ndddd-4444");
    await expect(saveCapture(engine, offers, again.id, choice(true))).rejects.toThrow(
      CAPTURE_SAME_VALUE,
    );
    expect(offers.current()?.id).toBe(again.id);
  });

  it("refuses items that can't hold the kind, and offers that ended or changed hands", async () => {
    const api = await add("api", "Stripe", {});
    const login = await add("login", "Shop", {});
    const trashed = await add("api", "Old", {});
    await trashItem(engine, trashed.id);
    const { id } = await offer(KEY);
    const cases: [CaptureChoice, string][] = [
      [
        { kind: "secretKey", target: { type: "existing", itemId: login.id, replace: true } },
        CAPTURE_WRONG_ITEM,
      ],
      [
        { kind: "recoveryCodes", target: { type: "existing", itemId: api.id, replace: true } },
        CAPTURE_WRONG_ITEM,
      ],
      [
        { kind: "secretKey", target: { type: "existing", itemId: trashed.id, replace: true } },
        CAPTURE_WRONG_ITEM,
      ],
      [
        { kind: "secretKey", target: { type: "existing", itemId: "nope", replace: true } },
        CAPTURE_WRONG_ITEM,
      ],
      [{ kind: "recoveryCodes", target: { type: "new", title: "x" } }, CAPTURE_WRONG_ITEM],
    ];
    for (const [choice, message] of cases)
      await expect(saveCapture(engine, offers, id, choice)).rejects.toThrow(message);

    const target = {
      kind: "secretKey",
      target: { type: "existing", itemId: api.id, replace: false },
    } as const;
    await expect(saveCapture(engine, offers, "another-offer", target)).rejects.toThrow(
      CAPTURE_EXPIRED,
    );
    offers.finish(id, { status: "cancelled" });
    await expect(saveCapture(engine, offers, id, target)).rejects.toThrow(CAPTURE_EXPIRED);

    const other = offers.open(KEY, { name: "x" }, "https://other.example|bob@example.com");
    const otherId = offers.current()?.id ?? "";
    await expect(saveCapture(engine, offers, otherId, target)).rejects.toThrow(
      CAPTURE_OTHER_ACCOUNT,
    );
    offers.finish(otherId, { status: "cancelled" });
    await other;
    expect(await field(api.id, "secretKey")).toBeUndefined();
  });
});
