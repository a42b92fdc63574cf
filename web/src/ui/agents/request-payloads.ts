// The two approval requests as the window reads them: every outside text cleaned,
// anything malformed refused as a whole.

import { cleanOptional, cleanText } from "../../engine/handlers/agent-text";

export const UNREADABLE_REQUEST = "Obelin couldn't read that request";
const DEFAULT_LIFETIME_MS = 120000;

export type SignInTarget =
  | { kind: "site"; url: string; host: string }
  | { kind: "app"; name?: string; bundleId?: string; exe?: string; teamId?: string };

export interface SignInRequest {
  id: string;
  client: string;
  goal: string;
  reason: string;
  target: SignInTarget;
  keywords: string[];
  expiresAt: number;
}

export interface SessionOperations {
  createAccounts: boolean;
  readNotes: boolean;
  writeNotes: boolean;
}

export type SessionDuration = 15 | 60 | 480;
export const SESSION_DURATIONS: readonly SessionDuration[] = [15, 60, 480];

export interface SessionRequest {
  id: string;
  client: string;
  goal: string;
  reason: string;
  identityTitle: string;
  sites: "all-https" | string[];
  operations: SessionOperations;
  durationMinutes: SessionDuration;
  expiresAt: number;
}

export type SignInDecision =
  | { decision: "once" | "timed"; itemId: string; title: string }
  | { decision: "deny" }
  | { decision: "cancelled" };

export type SessionDecision =
  | { decision: "allow"; operations: SessionOperations; durationMinutes: SessionDuration }
  | { decision: "deny" }
  | { decision: "cancelled" };

function unreadable(): never {
  throw new Error(UNREADABLE_REQUEST);
}

function record(value: unknown): Record<string, unknown> {
  if (typeof value !== "object" || value === null || Array.isArray(value)) unreadable();
  return value as Record<string, unknown>;
}

function expiry(value: unknown, now: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : now + DEFAULT_LIFETIME_MS;
}

function common(p: Record<string, unknown>) {
  const id = cleanOptional(p.id, 100) ?? unreadable();
  return {
    id,
    client: cleanOptional(p.client, 80) ?? "An AI agent",
    goal: cleanText(p.goal, 200).trim(),
    reason: cleanText(p.reason, 500).trim(),
  };
}

// The platform's own signer, or a ten-character developer team.
const TEAM_ID = /^(?:Apple|[A-Z0-9]{10})$/;

/** A developer identifier is worth showing only in the shapes signers actually have. */
export function validTeamId(value: unknown): value is string {
  return typeof value === "string" && TEAM_ID.test(value);
}

function target(value: unknown): SignInTarget {
  const t = record(value);
  if (t.kind === "site") {
    const host = cleanText(t.host, 253).trim();
    if (typeof t.url !== "string" || host === "") unreadable();
    return { kind: "site", url: cleanText(t.url, 2048), host };
  }
  if (t.kind !== "app") unreadable();
  const app: SignInTarget = { kind: "app" };
  const name = cleanOptional(t.name, 200);
  const bundleId = cleanOptional(t.bundleId, 200);
  const exe = cleanOptional(t.exe, 200);
  if (bundleId === undefined && exe === undefined) unreadable();
  if (name !== undefined) app.name = name;
  if (bundleId !== undefined) app.bundleId = bundleId;
  if (exe !== undefined) app.exe = exe;
  if (validTeamId(t.teamId)) app.teamId = t.teamId;
  return app;
}

export function parseSignInRequest(payload: unknown, now: number): SignInRequest {
  const p = record(payload);
  const keywords = Array.isArray(p.keywords)
    ? p.keywords
        .filter((k): k is string => typeof k === "string")
        .slice(0, 5)
        .map((k) => cleanText(k, 50))
    : [];
  return { ...common(p), target: target(p.target), keywords, expiresAt: expiry(p.expiresAt, now) };
}

export function parseSessionRequest(payload: unknown, now: number): SessionRequest {
  const p = record(payload);
  const identityTitle = cleanOptional(p.identityTitle, 200) ?? unreadable();
  let sites: SessionRequest["sites"];
  if (p.sites === "all-https") sites = "all-https";
  else {
    if (!Array.isArray(p.sites)) unreadable();
    sites = p.sites
      .filter((s): s is string => typeof s === "string" && s.startsWith("https://"))
      .slice(0, 20)
      .map((s) => cleanText(s, 2048));
    if (sites.length === 0) unreadable();
  }
  const ops = record(p.operations);
  const operations = {
    createAccounts: ops.createAccounts === true,
    readNotes: ops.readNotes === true,
    writeNotes: ops.writeNotes === true,
  };
  if (!operations.createAccounts && !operations.readNotes && !operations.writeNotes) unreadable();
  const duration = SESSION_DURATIONS.find((d) => d === p.durationMinutes) ?? 60;
  return {
    ...common(p),
    identityTitle,
    sites,
    operations,
    durationMinutes: duration,
    expiresAt: expiry(p.expiresAt, now),
  };
}
