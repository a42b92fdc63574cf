import { useEffect, useState } from "react";
import { Copy } from "lucide-react";
import { Button, OneTimeCode } from "../components";
import { useCopy } from "../feedback/copy";
import { totpCode, type TotpCode } from "./item-actions";
import { INVALID_SETUP_KEY, msToNextSecond, URGENT_SECONDS } from "./otp-display";

type CodeState = { kind: "waiting" } | { kind: "invalid" } | { kind: "code"; code: TotpCode };

/** The current code of a setup key, recomputed just after every second turns. */
function useLiveCode(setup: string): CodeState {
  const [state, setState] = useState<CodeState>({ kind: "waiting" });
  useEffect(() => {
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const tick = () => {
      totpCode(setup).then(
        (code) => {
          if (stopped) return;
          setState(code === null ? { kind: "invalid" } : { kind: "code", code });
          if (code !== null) timer = setTimeout(tick, msToNextSecond(Date.now()));
        },
        () => {
          if (!stopped) setState({ kind: "invalid" });
        },
      );
    };
    tick();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [setup]);
  return state;
}

export function LiveCode({ setup }: { setup: string }) {
  const state = useLiveCode(setup);
  const copy = useCopy();
  if (state.kind === "invalid")
    return <span className="iv-row-value iv-row-problem">{INVALID_SETUP_KEY}</span>;
  if (state.kind === "waiting")
    return <span className="iv-row-value otp-placeholder" aria-hidden="true" />;
  const { code, remaining, period } = state.code;
  return (
    <>
      <span className="iv-row-value">
        <OneTimeCode
          code={code}
          remaining={remaining}
          period={period}
          urgentBelow={URGENT_SECONDS + 1}
        />
      </span>
      <span className="iv-row-actions">
        <Button
          variant="quiet"
          icon={Copy}
          iconOnly
          onPress={() => {
            void copy(code, "One-time code");
          }}
        >
          Copy one-time code
        </Button>
      </span>
    </>
  );
}
