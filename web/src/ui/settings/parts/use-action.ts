import { useCallback, useState } from "react";
import { errorText } from "../../feedback/error-text";
import { useNotify } from "../../feedback/notices";
import type { Engine } from "../../vault/engine-api";
import { useCall } from "../../vault/vault-context";

/**
 * One engine operation at a time for a card: busy while it runs, its error shown as a danger
 * notice. `done` gets the result; a failure leaves the form as it was so nothing typed is lost.
 */
export function useAction(): {
  busy: boolean;
  run: <T>(operation: (engine: Engine) => Promise<T>, done?: (result: T) => void) => void;
} {
  const call = useCall();
  const notify = useNotify();
  const [busy, setBusy] = useState(false);
  const run = useCallback(
    <T>(operation: (engine: Engine) => Promise<T>, done?: (result: T) => void) => {
      setBusy(true);
      call(operation).then(
        (result) => {
          setBusy(false);
          done?.(result);
        },
        (e: unknown) => {
          setBusy(false);
          notify(errorText(e), "danger");
        },
      );
    },
    [call, notify],
  );
  return { busy, run };
}
