import { ApiError } from "./api-error";
import { OfflineError } from "./offline-error";

export const LOCAL_ONLY =
  "This vault is stored on this device only. Turn on sync in Settings to use this.";
export const DEFAULT_TIMEOUT_MS = 15000;

export interface HttpRequest {
  serverUrl: string | null;
  path: string;
  method?: string;
  body?: unknown;
  token?: string | null;
  timeoutMs?: number;
}

/** Where answers land: the engine keeps its `online` flag from these. */
export interface HttpContext {
  fetch: typeof fetch;
  setOnline(online: boolean): void;
}

function parseAnswer(text: string): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(text);
    return typeof parsed === "object" && parsed !== null ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** One JSON request; raises OfflineError without an answer and ApiError for a non-2xx one. */
export async function http(ctx: HttpContext, req: HttpRequest): Promise<Record<string, unknown>> {
  if (req.serverUrl === null) throw new Error(LOCAL_ONLY);
  const headers: Record<string, string> = { "content-type": "application/json" };
  if (req.token) headers.authorization = `Bearer ${req.token}`;
  const controller = new AbortController();
  const timer = setTimeout(() => {
    controller.abort();
  }, req.timeoutMs ?? DEFAULT_TIMEOUT_MS);
  let status: number;
  let text: string;
  try {
    const init: RequestInit = { method: req.method ?? "GET", headers, signal: controller.signal };
    if (req.body !== undefined) init.body = JSON.stringify(req.body);
    const response = await ctx.fetch(req.serverUrl + req.path, init);
    status = response.status;
    text = await response.text();
  } catch {
    ctx.setOnline(false);
    throw new OfflineError();
  } finally {
    clearTimeout(timer);
  }
  ctx.setOnline(true);
  const answer = parseAnswer(text);
  if (status < 200 || status > 299) {
    const message = typeof answer.error === "string" ? answer.error : `HTTP ${status}`;
    throw new ApiError(status, message, answer);
  }
  return answer;
}

export function isApiStatus(e: unknown, ...statuses: number[]): e is ApiError {
  return e instanceof ApiError && statuses.includes(e.status);
}
