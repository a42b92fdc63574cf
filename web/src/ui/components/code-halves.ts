/**
 * A one-time code read out in two halves, the first taking the extra digit of an odd length:
 * "123 456", "1234 567", "1234 5678".
 */
export function codeHalves(code: string): [string, string] {
  const cut = Math.ceil(code.length / 2);
  return [code.slice(0, cut), code.slice(cut)];
}
