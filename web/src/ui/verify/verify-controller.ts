import { useCallback, useMemo, useRef, useState } from "react";
import { VERIFICATION_CANCELLED, type MfaDemand, type VerifyPrompt } from "../vault/engine-api";

export interface VerifyRequest {
  demand: MfaDemand;
  done: () => void;
  cancel: (reason?: string) => void;
}

/** Turns the call layer's prompt into a dialog request the screens draw. */
export function useVerifyController(): { prompt: VerifyPrompt; request: VerifyRequest | null } {
  const [request, setRequest] = useState<VerifyRequest | null>(null);
  const current = useRef<VerifyRequest | null>(null);
  const prompt = useCallback<VerifyPrompt>(
    (demand) =>
      new Promise<void>((resolve, reject) => {
        // A second demand while one is shown replaces it; the older call fails as cancelled.
        current.current?.cancel();
        const settle = () => {
          if (current.current === req) current.current = null;
          setRequest((r) => (r === req ? null : r));
        };
        const req: VerifyRequest = {
          demand,
          done: () => {
            settle();
            resolve();
          },
          cancel: (reason = VERIFICATION_CANCELLED) => {
            settle();
            reject(new Error(reason));
          },
        };
        current.current = req;
        setRequest(req);
      }),
    [],
  );
  return useMemo(() => ({ prompt, request }), [prompt, request]);
}
