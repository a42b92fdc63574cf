export type NoticeKind = "info" | "success" | "warning" | "danger";

export interface Notice {
  id: number;
  text: string;
  kind: NoticeKind;
}

export const MAX_NOTICES = 3;
export const NOTICE_MS = 3200;

/** The same text replaces its older copy; at most the two newest others stay beside the new one. */
export function addNotice(list: readonly Notice[], notice: Notice): Notice[] {
  const others = list.filter((n) => n.text !== notice.text);
  return [...others.slice(-(MAX_NOTICES - 1)), notice];
}

export function removeNotice(list: readonly Notice[], id: number): Notice[] {
  return list.filter((n) => n.id !== id);
}
