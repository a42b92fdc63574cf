export type FrameKey = "search" | "new" | "lock" | "back" | null;

function editable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return (
    target.isContentEditable ||
    target.tagName === "INPUT" ||
    target.tagName === "TEXTAREA" ||
    target.tagName === "SELECT"
  );
}

/** The window-wide shortcut a key press means, if any. */
export function frameKey(
  e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "target" | "defaultPrevented">,
): FrameKey {
  if (e.defaultPrevented || e.altKey) return null;
  const mod = e.ctrlKey || e.metaKey;
  const key = e.key.toLowerCase();
  if (mod && key === "f") return "search";
  if (mod && key === "n") return "new";
  if (mod && key === "l") return "lock";
  if (mod) return null;
  if (e.key === "/" && !editable(e.target)) return "search";
  if (e.key === "Escape" && !editable(e.target)) return "back";
  return null;
}
