import { useCallback, useEffect, useState } from "react";
import { sharingOperations, type Engine } from "../vault/engine-api";
import { useCall } from "../vault/vault-context";
import { errorText } from "../feedback/error-text";

export type SharingOps = ReturnType<typeof sharingOperations>;

/** Runs a sharing operation through the call layer, like every other engine call of the screens. */
export function useSharingCall(): <T>(op: (ops: SharingOps) => Promise<T>) => Promise<T> {
  const call = useCall();
  return useCallback(
    <T>(op: (ops: SharingOps) => Promise<T>) =>
      call((engine: Engine) => op(sharingOperations(engine))),
    [call],
  );
}

export interface Loaded<T> {
  data: T | null;
  error: string | null;
  reload: () => void;
}

/** Something read from the server for a screen, read again on `reload` or when `key` changes. */
export function useSharingLoad<T>(op: (ops: SharingOps) => Promise<T>, key: string): Loaded<T> {
  const run = useSharingCall();
  const [state, setState] = useState<{ data: T | null; error: string | null }>({
    data: null,
    error: null,
  });
  const [round, setRound] = useState(0);
  useEffect(() => {
    let live = true;
    run(op).then(
      (data) => {
        if (live) setState({ data, error: null });
      },
      (e: unknown) => {
        if (live) setState((s) => ({ data: s.data, error: errorText(e) }));
      },
    );
    return () => {
      live = false;
    };
    // The operation is named by `key`; a new closure on each render must not reload.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [run, key, round]);
  const reload = useCallback(() => {
    setRound((r) => r + 1);
  }, []);
  return { ...state, reload };
}
