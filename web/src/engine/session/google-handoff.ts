import { toBase64Url, utf8 } from "../crypto/encoding";
import { randomBytes, sha256 } from "../crypto/primitives";

const UNREACHABLE = "Google sign-in couldn't reach Obelin. Please try again.";
const CANCELLED = "Google sign-in was cancelled.";
const NOT_FINISHED = "Google sign-in couldn’t finish. Please try again.";
const REQUEST_MS = 15000;
const CANCEL_MS = 3000;
const POLL_MS = 1500;
const MAX_SECONDS = 600;

export interface HandoffResult {
  email: string;
  existing: boolean;
  googleProof: string;
}

export interface HandoffDeps {
  fetch: typeof fetch;
  /** Opens the address in the user's browser (the native `google_open`). */
  open(url: string): Promise<unknown>;
  now(): number;
  sleep(ms: number, signal: AbortSignal): Promise<void>;
}

class HandoffError extends Error {
  constructor(
    message: string,
    readonly expired = false,
  ) {
    super(message);
  }
}

interface Answer {
  status: number;
  body: Record<string, unknown>;
}

/** A credential-free, uncached JSON POST with its own limit; aborting reads as a cancellation. */
async function post(
  deps: HandoffDeps,
  url: string,
  body: unknown,
  signal: AbortSignal | null,
  limitMs: number,
): Promise<Answer> {
  const controller = new AbortController();
  const timer = setTimeout(() => {
    controller.abort();
  }, limitMs);
  const onAbort = () => {
    controller.abort();
  };
  signal?.addEventListener("abort", onAbort);
  try {
    const response = await deps.fetch(url, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(body),
      credentials: "omit",
      cache: "no-store",
      signal: controller.signal,
    });
    let parsed: unknown = {};
    try {
      parsed = await response.json();
    } catch {
      parsed = {};
    }
    return {
      status: response.status,
      body:
        typeof parsed === "object" && parsed !== null ? (parsed as Record<string, unknown>) : {},
    };
  } catch {
    throw new HandoffError(signal?.aborted ? CANCELLED : UNREACHABLE);
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener("abort", onAbort);
  }
}

const errorOr = (answer: Answer, fallback: string) =>
  typeof answer.body.error === "string" ? answer.body.error : fallback;
const ok = (answer: Answer) => answer.status >= 200 && answer.status < 300;

/** Is the hand-off offered to desktops by this server? */
export async function googleOffered(
  deps: Pick<HandoffDeps, "fetch">,
  serverUrl: string,
): Promise<boolean> {
  try {
    const response = await deps.fetch(serverUrl + "/v1/auth/google/config", {
      headers: { "content-type": "application/json" },
      credentials: "omit",
      cache: "no-store",
    });
    const body = (await response.json()) as Record<string, unknown>;
    return response.ok && body.enabled === true && body.desktop === true;
  } catch {
    return false;
  }
}

/** Confirms an e-mail address through the user's browser; the secret never leaves this window. */
export async function googleHandoff(
  deps: HandoffDeps,
  serverUrl: string,
  signal: AbortSignal,
): Promise<HandoffResult> {
  const secret = toBase64Url(randomBytes(32));
  const challenge = toBase64Url(await sha256(utf8(secret)));
  const begun = await post(
    deps,
    serverUrl + "/v1/auth/google/desktop/start",
    { challenge },
    signal,
    REQUEST_MS,
  );
  const { handoff, url, expiresIn } = begun.body;
  if (!ok(begun) || typeof handoff !== "string" || typeof url !== "string") {
    throw new Error(errorOr(begun, "Google sign-in isn't available right now."));
  }
  const seconds = Math.min(typeof expiresIn === "number" ? expiresIn : MAX_SECONDS, MAX_SECONDS);
  const deadline = deps.now() + seconds * 1000;
  try {
    await deps.open(url);
    for (;;) {
      if (signal.aborted) throw new HandoffError(CANCELLED);
      if (deps.now() > deadline)
        throw new HandoffError("Google sign-in timed out. Please try again.");
      const answer = await post(
        deps,
        serverUrl + "/v1/auth/google/desktop/result",
        { handoff, secret },
        signal,
        REQUEST_MS,
      );
      if (answer.status === 410)
        throw new HandoffError("Google sign-in expired. Please try again.", true);
      if (!ok(answer)) throw new HandoffError(errorOr(answer, NOT_FINISHED));
      const { status, email, existing, googleProof } = answer.body;
      if (status === "complete") {
        if (
          typeof email !== "string" ||
          typeof existing !== "boolean" ||
          typeof googleProof !== "string"
        ) {
          throw new HandoffError("Google sign-in returned an unexpected response");
        }
        return { email, existing, googleProof };
      }
      if (status === "cancelled")
        throw new HandoffError(
          "Google sign-in was cancelled. You can try again or use your email.",
        );
      if (status === "failed") throw new HandoffError(NOT_FINISHED);
      await deps.sleep(POLL_MS, signal).catch(() => undefined);
    }
  } catch (e) {
    if (!(e instanceof HandoffError && e.expired)) {
      void post(
        deps,
        serverUrl + "/v1/auth/google/desktop/cancel",
        { handoff, secret },
        null,
        CANCEL_MS,
      ).catch(() => undefined);
    }
    throw e instanceof HandoffError ? new Error(e.message) : e;
  }
}
