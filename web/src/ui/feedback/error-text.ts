/** The text to show for a failed operation: the error's own message. */
export function errorText(e: unknown): string {
  if (e instanceof Error && e.message !== "") return e.message;
  return typeof e === "string" && e !== "" ? e : "Something went wrong. Try again.";
}
