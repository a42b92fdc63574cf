/** "1 item", "2 items". */
export function itemCount(count: number): string {
  return `${count} item${count === 1 ? "" : "s"}`;
}

export const emptyTrashQuestion = (count: number) =>
  `Permanently delete ${itemCount(count)} on every device? This can't be undone.`;
export const emptiedTrash = (count: number) => `Deleted ${itemCount(count)} permanently`;
export const purgeQuestion = (title: string) => `Permanently delete "${title}" on every device?`;
export const unarchived = (title: string) => `${title} is back in your vault`;
