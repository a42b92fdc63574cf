import { hmac } from "../crypto/primitives";
import { parseTotp, type TotpParams } from "./totp-parse";

export interface TotpCode {
  code: string;
  /** seconds left in the current period */
  remaining: number;
  period: number;
}

function counterBytes(counter: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(8);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, Math.floor(counter / 2 ** 32));
  view.setUint32(4, counter >>> 0);
  return bytes;
}

/** RFC 4226 dynamic truncation over the time counter of RFC 6238. */
export async function codeFor(params: TotpParams, unixSeconds: number): Promise<TotpCode> {
  const counter = Math.floor(unixSeconds / params.period);
  const mac = await hmac(params.algorithm, params.secret, counterBytes(counter));
  const offset = (mac[mac.length - 1] ?? 0) & 0x0f;
  const value = new DataView(mac.buffer).getUint32(offset) & 0x7fffffff;
  const code = (value % 10 ** params.digits).toString().padStart(params.digits, "0");
  return { code, remaining: params.period - (unixSeconds % params.period), period: params.period };
}

/** The code for a one-time-code setting at a time (milliseconds, default now); null when it does not parse. */
export async function totpCode(text: string, nowMs: number = Date.now()): Promise<TotpCode | null> {
  const params = parseTotp(text);
  return params === null ? null : codeFor(params, Math.floor(nowMs / 1000));
}
