import { useSyncExternalStore } from "react";

export const WIDE_QUERY = "(min-width: 900px)";

/** Whether a media query matches, kept current as the window changes. */
export function useMedia(query: string): boolean {
  return useSyncExternalStore(
    (fn) => {
      const list = window.matchMedia(query);
      list.addEventListener("change", fn);
      return () => {
        list.removeEventListener("change", fn);
      };
    },
    () => window.matchMedia(query).matches,
  );
}
