import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../../native/native";
import { DEFAULT_SERVER_URL } from "../build-settings";
import { errorText } from "../feedback/error-text";
import { googleHandoff, googleOffered } from "../vault/engine-api";

export interface GoogleResult {
  email: string;
  existing: boolean;
  googleProof: string;
}

export type GoogleState =
  | { phase: "unavailable" }
  | { phase: "offered" }
  | { phase: "confirming" }
  | { phase: "waiting" }
  | { phase: "failed"; error: string }
  | { phase: "done"; result: GoogleResult };

const sleep = (ms: number, signal: AbortSignal) =>
  new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, ms);
    signal.addEventListener("abort", () => {
      clearTimeout(timer);
      resolve();
    });
  });

/** The Google hand-off as the welcome screen shows it: offered, waiting for the browser, failed or done. */
export function useGoogleHandoff(): { state: GoogleState; start: () => void; cancel: () => void } {
  const [state, setState] = useState<GoogleState>({ phase: "unavailable" });
  const abort = useRef<AbortController | null>(null);

  useEffect(() => {
    let live = true;
    googleOffered({ fetch: (i, init) => fetch(i, init) }, DEFAULT_SERVER_URL).then(
      (offered) => {
        if (live && offered) setState({ phase: "offered" });
      },
      () => undefined,
    );
    return () => {
      live = false;
      abort.current?.abort();
    };
  }, []);

  const start = useCallback(() => {
    const controller = new AbortController();
    abort.current = controller;
    setState({ phase: "confirming" });
    const deps = {
      fetch: (i: RequestInfo | URL, init?: RequestInit) => fetch(i, init),
      open: async (url: string) => {
        await invoke("google_open", { url });
        setState({ phase: "waiting" });
      },
      now: () => Date.now(),
      sleep,
    };
    googleHandoff(deps, DEFAULT_SERVER_URL, controller.signal).then(
      (result) => {
        setState({ phase: "done", result });
      },
      (e: unknown) => {
        if (!controller.signal.aborted) setState({ phase: "failed", error: errorText(e) });
      },
    );
  }, []);

  const cancel = useCallback(() => {
    abort.current?.abort();
    setState({ phase: "offered" });
  }, []);

  return { state, start, cancel };
}
