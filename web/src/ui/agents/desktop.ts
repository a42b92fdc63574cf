/** Only the desktop program puts its native half in the page; a plain browser has none. */
export function isDesktopApp(): boolean {
  return typeof window !== "undefined" && window.__obelin !== undefined;
}
