import type { Engine } from "../core/engine";

const NO_RECORD = "This device has no hosted account agreement record.";

export interface TermsAcceptance {
  version: string;
  acceptedAt: string;
}

async function requireSyncing(engine: Engine): Promise<void> {
  const profile = await engine.requireProfile();
  if (profile.serverUrl === null) throw new Error(NO_RECORD);
  await engine.requireSession();
}

function acceptanceOf(answer: Record<string, unknown>): TermsAcceptance | null {
  const acceptance = answer.acceptance;
  if (typeof acceptance !== "object" || acceptance === null) return null;
  const { version, acceptedAt } = acceptance as Record<string, unknown>;
  return typeof version === "string" ? { version, acceptedAt: typeof acceptedAt === "string" ? acceptedAt : "" } : null;
}

export async function termsStatus(engine: Engine): Promise<TermsAcceptance | null> {
  await requireSyncing(engine);
  return acceptanceOf(await engine.request("/v1/account/terms"));
}

export async function acceptTerms(engine: Engine, version: string): Promise<TermsAcceptance | null> {
  await requireSyncing(engine);
  return acceptanceOf(await engine.request("/v1/account/terms", "POST", { accepted: true, version }));
}
