// Where a captured text can go, and the save itself: never over a value without the
// user's Replace tick, never over an edit made while the dialog was open.

import { saveItem } from "../items/item-ops";
import { defaultVault } from "../items/vault-ops";
import type { DecryptedItem } from "../records/types";
import type { AgentWriteDeps } from "./agent-session-ops";
import { accountLabel } from "./agent-text";
import type { CaptureOffers } from "./capture-offer";
import { capturedValue, type CaptureKind } from "./capture-text";
import { fieldText, liveItems } from "./lookup";

export type CaptureSaveDeps = AgentWriteDeps;

export const CAPTURE_OTHER_ACCOUNT =
  "Obelin was locked or another account was opened. Nothing was saved.";
export const CAPTURE_WRONG_ITEM = "That item can't hold this kind of value";
export const CAPTURE_NEEDS_REPLACE =
  "That item already has a value there. Tick Replace to overwrite it.";
export const CAPTURE_SAME_VALUE = "That item already has exactly this value";
export const CAPTURE_SAVE_FAILED =
  "The item changed (or Obelin was locked) before saving. Nothing was saved.";

const MAX_CANDIDATES = 50;
const MAX_TITLE = 200;

/** Which items hold which kind, and in which field. */
export const CAPTURE_SLOTS: Record<CaptureKind, { category: string; field: string }> = {
  secretKey: { category: "api", field: "secretKey" },
  recoveryCodes: { category: "login", field: "recoveryCodes" },
};

export interface CaptureCandidate {
  id: string;
  title: string;
  where: string;
  hasValue: boolean;
}

export type CaptureTarget =
  { type: "new"; title: string } | { type: "existing"; itemId: string; replace: boolean };

export interface CaptureChoice {
  kind: CaptureKind;
  target: CaptureTarget;
}

export function defaultCaptureTitle(appName: string): string {
  return `${appName} API key`;
}

export async function captureCandidates(
  engine: CaptureSaveDeps,
  kind: CaptureKind,
  search: string,
): Promise<CaptureCandidate[]> {
  const { category, field } = CAPTURE_SLOTS[kind];
  const needle = search.trim().toLowerCase();
  return (await liveItems(engine))
    .filter(
      (item) =>
        item.overview.category === category &&
        [item.overview.title, ...(item.overview.urls ?? [])].some((t) =>
          t.toLowerCase().includes(needle),
        ),
    )
    .sort((a, b) => a.overview.title.localeCompare(b.overview.title))
    .slice(0, MAX_CANDIDATES)
    .map((item) => ({
      id: item.id,
      title: item.overview.title,
      where: item.overview.urls?.[0] ?? "No website",
      hasValue: fieldText(item, field) !== "",
    }));
}

async function saved(save: () => Promise<DecryptedItem>): Promise<string> {
  try {
    return (await save()).overview.title;
  } catch (e) {
    throw new Error(CAPTURE_SAVE_FAILED, { cause: e });
  }
}

async function saveTo(
  engine: CaptureSaveDeps,
  value: string,
  kind: CaptureKind,
  target: CaptureTarget,
  appName: string,
): Promise<string> {
  const { category, field } = CAPTURE_SLOTS[kind];
  if (target.type === "new") {
    if (kind !== "secretKey") throw new Error(CAPTURE_WRONG_ITEM);
    const vault = await defaultVault(engine);
    if (vault === null) throw new Error("No vault you can save to");
    const title = target.title.trim().slice(0, MAX_TITLE) || defaultCaptureTitle(appName);
    return saved(() =>
      saveItem(engine, {
        vaultId: vault.id,
        overview: { category, title },
        details: { fields: { [field]: value } },
      }),
    );
  }
  const item = (await liveItems(engine)).find((i) => i.id === target.itemId);
  if (item?.overview.category !== category) throw new Error(CAPTURE_WRONG_ITEM);
  const current = fieldText(item, field);
  if (current !== "" && !target.replace) throw new Error(CAPTURE_NEEDS_REPLACE);
  if (current === value) throw new Error(CAPTURE_SAME_VALUE);
  return saved(() =>
    saveItem(
      engine,
      {
        id: item.id,
        vaultId: item.vaultId,
        overview: item.overview,
        details: { ...item.details, fields: { ...item.details.fields, [field]: value } },
      },
      item.updatedAt,
    ),
  );
}

/** Saves the open offer's text where the user chose, then answers the offer "saved". */
export async function saveCapture(
  engine: CaptureSaveDeps,
  offers: CaptureOffers,
  offerId: string,
  choice: CaptureChoice,
): Promise<string> {
  const offer = offers.current();
  const text = offers.textFor(offerId);
  const state = await engine.state();
  if (offer === null || state.status !== "unlocked" || accountLabel(state) !== offer.account)
    throw new Error(CAPTURE_OTHER_ACCOUNT);
  const title = await saveTo(
    engine,
    capturedValue(text, choice.kind),
    choice.kind,
    choice.target,
    offer.app.name,
  );
  offers.finish(offerId, { status: "saved", title });
  return title;
}
