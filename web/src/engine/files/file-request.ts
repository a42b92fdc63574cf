import { OfflineError } from "../api/offline-error";
import type { Bytes } from "../crypto/bytes";
import type { AttachmentDeps } from "./attachment-deps";
import { NO_SYNC_SERVER } from "./texts";

const TIME_LIMIT_MS = 300000;

/** No answer from the server while moving a file; the engine is marked offline. */
export class FileOfflineError extends OfflineError {
  constructor() {
    super();
    this.name = "FileOfflineError";
  }
}

export interface FileAnswer {
  status: number;
  body: Bytes;
}

type RequestDeps = Pick<
  AttachmentDeps,
  "serverUrl" | "ensureToken" | "resetToken" | "setOnline" | "fetch"
>;

async function once(
  deps: RequestDeps,
  url: string,
  method: string,
  token: string,
  body?: Bytes,
): Promise<FileAnswer> {
  const headers: Record<string, string> = { authorization: `Bearer ${token}` };
  if (body !== undefined) headers["content-type"] = "application/octet-stream";
  const controller = new AbortController();
  const timer = setTimeout(() => {
    controller.abort();
  }, TIME_LIMIT_MS);
  try {
    const init: RequestInit = { method, headers, signal: controller.signal };
    if (body !== undefined) init.body = body;
    const response = await deps.fetch(url, init);
    const answer = new Uint8Array(await response.arrayBuffer());
    deps.setOnline(true);
    return { status: response.status, body: answer };
  } catch {
    deps.setOnline(false);
    throw new FileOfflineError();
  } finally {
    clearTimeout(timer);
  }
}

/** One octet-stream transfer; a 401 on the first try signs in again and retries once. */
export async function fileRequest(
  deps: RequestDeps,
  path: string,
  method: string,
  body?: Bytes,
): Promise<FileAnswer> {
  const server = await deps.serverUrl();
  if (server === null) throw new Error(NO_SYNC_SERVER);
  const first = await once(deps, server + path, method, await deps.ensureToken(), body);
  if (first.status !== 401) return first;
  await deps.resetToken();
  return once(deps, server + path, method, await deps.ensureToken(), body);
}
