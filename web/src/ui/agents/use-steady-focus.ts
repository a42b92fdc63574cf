import { useEffect, useRef, useState } from "react";

/** How long the window must have been in view and focused before an approval counts. */
export const STEADY_MS = 1000;
const CHECK_MS = 100;

function inView(): boolean {
  return document.visibilityState === "visible" && document.hasFocus();
}

/**
 * Whether the window has been visible and focused, without a break, for a second: a click
 * that lands as the window pops up (or one aimed at whatever was there before) approves nothing.
 * The ref answers at the moment of a click; the state redraws the buttons.
 */
export function useSteadyFocus(): { steady: boolean; isSteady: () => boolean } {
  const since = useRef<number | null>(null);
  const [steady, setSteady] = useState(false);
  useEffect(() => {
    since.current = null;
    const check = () => {
      if (!inView()) since.current = null;
      else since.current ??= Date.now();
      setSteady(since.current !== null && Date.now() - since.current >= STEADY_MS);
    };
    check();
    const timer = setInterval(check, CHECK_MS);
    window.addEventListener("focus", check);
    window.addEventListener("blur", check);
    document.addEventListener("visibilitychange", check);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", check);
      window.removeEventListener("blur", check);
      document.removeEventListener("visibilitychange", check);
    };
  }, []);
  const isSteady = () => {
    if (!inView()) since.current = null;
    return since.current !== null && Date.now() - since.current >= STEADY_MS;
  };
  return { steady, isSteady };
}
