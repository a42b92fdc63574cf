import type { Stores } from "../core/capabilities";
import type { Authenticated } from "./auth";

/** What these operations use of the engine. */
export type TermsDeps = Stores & Authenticated;

const NO_RECORD = "This device has no hosted account agreement record.";

export interface TermsAcceptance {
  version: string;
  acceptedAt: string;
}

async function requireSyncing(engine: TermsDeps): Promise<void> {
  const profile = await engine.requireProfile();
  if (profile.serverUrl === null) throw new Error(NO_RECORD);
  await engine.requireSession();
}

function acceptanceOf(answer: Record<string, unknown>): TermsAcceptance | null {
  const acceptance = answer.acceptance;
  if (typeof acceptance !== "object" || acceptance === null) return null;
  const { version, acceptedAt } = acceptance as Record<string, unknown>;
  return typeof version === "string"
    ? { version, acceptedAt: typeof acceptedAt === "string" ? acceptedAt : "" }
    : null;
}

export async function termsStatus(engine: TermsDeps): Promise<TermsAcceptance | null> {
  await requireSyncing(engine);
  return acceptanceOf(await engine.request("/v1/account/terms"));
}

export async function acceptTerms(
  engine: TermsDeps,
  version: string,
): Promise<TermsAcceptance | null> {
  await requireSyncing(engine);
  return acceptanceOf(
    await engine.request("/v1/account/terms", "POST", { accepted: true, version }),
  );
}
