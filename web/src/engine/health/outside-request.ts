/** GET requests to the public breach services: nothing of ours rides along. */

export const OUTSIDE_LIMIT_MS = 20000;

/** The text of a 2xx answer; throws on any other answer, a network failure or the time limit. */
export async function fetchOutside(
  fetchImpl: typeof fetch,
  url: string,
  headers: Record<string, string>,
): Promise<string> {
  const controller = new AbortController();
  const timer = setTimeout(() => {
    controller.abort();
  }, OUTSIDE_LIMIT_MS);
  try {
    const response = await fetchImpl(url, {
      method: "GET",
      headers,
      credentials: "omit",
      cache: "no-store",
      referrerPolicy: "no-referrer",
      signal: controller.signal,
    });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    return await response.text();
  } finally {
    clearTimeout(timer);
  }
}
