import type { CandidateTarget } from "../vault/engine-api";
import type { SignInTarget } from "./request-payloads";

/** How the user reads a target: the host of a site, the best name of an app. */
export function targetText(target: SignInTarget): string {
  if (target.kind === "site") return target.host;
  return target.name ?? target.bundleId ?? target.exe ?? "an app";
}

export function candidateTarget(target: SignInTarget): CandidateTarget {
  if (target.kind === "site") return { kind: "site", url: target.url };
  const out: CandidateTarget = { kind: "app" };
  if (target.bundleId !== undefined) out.bundleId = target.bundleId;
  if (target.exe !== undefined) out.exe = target.exe;
  return out;
}

/** A site is always what it says; an app only once its developer is known. */
export function targetVerified(target: SignInTarget): boolean {
  return target.kind === "site" || target.teamId !== undefined;
}
