/** Status texts of the two network checks. */

export const COULDNT_CHECK = "Couldn't check. You may be offline, or the service is unavailable.";
export const TURNED_OFF = "Turned off";
export const CHECKING = "Checking…";

export function foundText(found: number): string {
  return found === 0 ? "None found" : `${found} found`;
}

export function partlyCheckedText(
  failed: number,
  total: number,
  what: string,
  found: number,
): string {
  return `Couldn't check ${failed} of ${total} ${what}. You may be offline. ${found} found so far.`;
}
