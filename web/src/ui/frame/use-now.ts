import { useEffect, useState } from "react";

/** The current time, refreshed every few seconds, for relative times. */
export function useNow(everyMs = 10000): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => {
      setNow(Date.now());
    }, everyMs);
    return () => {
      clearInterval(timer);
    };
  }, [everyMs]);
  return now;
}
