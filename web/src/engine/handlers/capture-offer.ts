// Text the user selected in another application and asked Obelin to keep: at most one offer
// at a time, answered exactly once (saved, or cancelled by the user, expiry, lock or a newer one).

import type { BridgeHandlers } from "../../bridge/bridge-listener";
import type { Observable } from "../core/capabilities";
import { randomUuid } from "../crypto/primitives";
import { accountLabel, cleanText, payloadObject } from "./agent-text";
import {
  NOTHING_USABLE,
  capturePreview,
  cleanCapturedText,
  guessCaptureKind,
  type CaptureKind,
} from "./capture-text";

export const CAPTURE_LOCKED = "Obelin is locked. Unlock it, then try again.";
export const CAPTURE_EXPIRED = "This save expired. Select the text and try again.";

const OFFER_MS = 120000;

export interface CaptureApp {
  name: string;
  bundleId?: string;
  developer?: string;
}

/** What the dialog may know of an offer: never the text itself. */
export interface CaptureOffer {
  id: string;
  guess: CaptureKind;
  previews: Record<CaptureKind, string>;
  app: CaptureApp;
  account: string;
  expiresAt: number;
}

export type CaptureReply = { status: "saved"; title: string } | { status: "cancelled" };

interface Slot {
  offer: CaptureOffer;
  text: string;
  resolve: (reply: CaptureReply) => void;
  timer: ReturnType<typeof setTimeout>;
}

export class CaptureOffers {
  private slot: Slot | null = null;
  private readonly listeners = new Set<() => void>();

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  current = (): CaptureOffer | null => this.slot?.offer ?? null;

  private changed(): void {
    for (const fn of [...this.listeners]) fn();
  }

  /** Replaces any pending offer; settles when this one ends. */
  open(text: string, app: CaptureApp, account: string): Promise<CaptureReply> {
    if (this.slot) this.finish(this.slot.offer.id, { status: "cancelled" });
    const offer: CaptureOffer = {
      id: randomUuid(),
      guess: guessCaptureKind(text),
      previews: {
        secretKey: capturePreview(text, "secretKey"),
        recoveryCodes: capturePreview(text, "recoveryCodes"),
      },
      app,
      account,
      expiresAt: Date.now() + OFFER_MS,
    };
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.finish(offer.id, { status: "cancelled" });
      }, OFFER_MS);
      this.slot = { offer, text, resolve, timer };
      this.changed();
    });
  }

  /** The text of the offer with this id while it is still open. */
  textFor(id: string): string {
    const slot = this.slot;
    if (slot?.offer.id !== id || Date.now() >= slot.offer.expiresAt || slot.text === "")
      throw new Error(CAPTURE_EXPIRED);
    return slot.text;
  }

  /** Ends the offer with this id, or whichever is open when no id is given. */
  finish(id: string | null, reply: CaptureReply): void {
    const slot = this.slot;
    if (slot === null || (id !== null && slot.offer.id !== id)) return;
    this.slot = null;
    slot.text = "";
    clearTimeout(slot.timer);
    slot.resolve(reply);
    this.changed();
  }
}

/** The window's one capture offer, shared by the bridge handler and the dialog. */
export const captureOffers = new CaptureOffers();

/** Cleaned and trimmed, then cut; absent when nothing is left. */
function appText(value: unknown, max: number): string | undefined {
  const text = Array.from(cleanText(value, Infinity).trim()).slice(0, max).join("").trim();
  return text === "" ? undefined : text;
}

export async function captureOfferHandler(
  engine: Observable,
  offers: CaptureOffers,
  payload: unknown,
): Promise<CaptureReply> {
  const p = payloadObject(payload);
  const text = cleanCapturedText(p.text);
  if (text === null) throw new Error(NOTHING_USABLE);
  const state = await engine.state();
  if (state.status !== "unlocked") throw new Error(CAPTURE_LOCKED);
  const a = payloadObject(p.app);
  const app: CaptureApp = { name: appText(a.name, 100) ?? "the app" };
  const bundleId = appText(a.bundleId, 200);
  const developer = appText(a.developer, 100);
  if (bundleId !== undefined) app.bundleId = bundleId;
  if (developer !== undefined) app.developer = developer;
  return offers.open(text, app, accountLabel(state));
}

/** Registered after every other kind; a lock, or any state but unlocked, cancels the offer. */
export function registerCaptureHandler(
  handlers: BridgeHandlers,
  engine: Observable,
  offers: CaptureOffers = captureOffers,
): () => void {
  handlers.register("captureOffer", (payload) => captureOfferHandler(engine, offers, payload));
  return engine.subscribe((state) => {
    if (state.status !== "unlocked") offers.finish(null, { status: "cancelled" });
  });
}
