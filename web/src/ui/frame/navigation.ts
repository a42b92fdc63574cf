/** The views of the frame; `item` and `edit` carry an item id (`edit` without one: a new item). */
export type View =
  | { name: "items" }
  | { name: "item"; id: string }
  | { name: "edit"; id: string | null }
  | { name: "generator" }
  | { name: "watchtower" }
  | { name: "trash" }
  | { name: "archive" }
  | { name: "settings"; focus?: "import" };

export interface Navigation {
  view: View;
  history: readonly View[];
}

export const HISTORY_LIMIT = 21;
export const LIST_VIEW: View = { name: "items" };
export const START: Navigation = { view: LIST_VIEW, history: [] };

/** Going somewhere keeps the view just left; only the 21 most recent stay. */
export function go(nav: Navigation, view: View): Navigation {
  return { view, history: [...nav.history, nav.view].slice(-HISTORY_LIMIT) };
}

/** The last view left, or the list when there is none. */
export function back(nav: Navigation): Navigation {
  const previous = nav.history.at(-1);
  return previous === undefined
    ? { view: LIST_VIEW, history: [] }
    : { view: previous, history: nav.history.slice(0, -1) };
}

/** Changes the view without remembering the old one. */
export function replace(nav: Navigation, view: View): Navigation {
  return { view, history: nav.history };
}

/** The bottom bar's buttons start over from their view. */
export function reset(view: View): Navigation {
  return { view, history: [] };
}
