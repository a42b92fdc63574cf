import type { Clock } from "../core/capabilities";
import { totpCode } from "../generators/totp-code";
import { appEntries, fieldText, findLive, matchesPage, text, type LookupDeps } from "./lookup";

/** What these operations use of the engine. */
export type CredentialsDeps = Clock & LookupDeps;

export interface Credentials {
  title: string;
  username: string;
  password: string;
  totp: string | null;
  urls: string[];
}

function appKey(app: unknown): string {
  if (typeof app !== "object" || app === null) return "";
  const { bundleId, exe } = app as Record<string, unknown>;
  return [bundleId, exe].map((v) => text(v).trim().toLowerCase()).find((v) => v !== "") ?? "";
}

/** A login's secrets for one fill, only when it is saved for the page or application asking. */
export async function credentialsHandler(
  engine: CredentialsDeps,
  payload: unknown,
): Promise<Credentials> {
  const p = (typeof payload === "object" && payload !== null ? payload : {}) as Record<
    string,
    unknown
  >;
  const item = await findLive(engine, p.itemId);
  const url = typeof p.url === "string" ? p.url : undefined;
  const app = p.app !== undefined && p.app !== null ? p.app : undefined;
  if (url !== undefined && !matchesPage(item, url))
    throw new Error("That login isn't saved for this website");
  if (app !== undefined) {
    const key = appKey(app);
    if (key === "" || !appEntries(item).includes(key))
      throw new Error("That login isn't saved for this app");
  }
  if (p.agent === true && url === undefined && app === undefined)
    throw new Error("That login isn't saved for this website or app");
  const secret = fieldText(item, "totp");
  const code = secret === "" ? null : await totpCode(secret, engine.now());
  return {
    title: item.overview.title,
    username: fieldText(item, "username"),
    password: fieldText(item, "password"),
    totp: code?.code ?? null,
    urls: item.overview.urls ?? [],
  };
}
