const LINE = /^([0-9A-Fa-f]{35}):(\d+)$/;

/**
 * Counts for the `wanted` suffixes (upper case) in a range answer: "SUFFIX:COUNT" lines,
 * LF or CRLF. Other lines are ignored and padding lines (count 0) never count; a wanted
 * suffix that isn't listed gets 0.
 */
export function countsIn(answer: string, wanted: Iterable<string>): Map<string, number> {
  const counts = new Map<string, number>();
  for (const suffix of wanted) counts.set(suffix, 0);
  for (const line of answer.split("\n")) {
    const match = LINE.exec(line.trim());
    if (match === null) continue;
    const suffix = (match[1] ?? "").toUpperCase();
    const count = Number(match[2]);
    if (count > 0 && counts.has(suffix)) counts.set(suffix, count);
  }
  return counts;
}
