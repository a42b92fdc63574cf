import type { Bytes } from "../crypto/bytes";
import { crc32 } from "./crc32";

/** What the central directory says about one entry. */
export interface ZipEntry {
  name: string;
  method: number;
  flags: number;
  crc: number;
  compressedSize: number;
  size: number;
  localOffset: number;
}

/** A ZIP archive that can't be read as one; the message is for the user. */
export class ZipError extends Error {}

export const ZIP_UNREADABLE = "This file isn't a ZIP archive Obelin can read.";
export const ZIP_DAMAGED = "This archive is damaged. Export it again.";
export const ZIP_METHOD = "This archive uses compression or encryption Obelin can't read.";

const EOCD = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_EOCD = 0x06064b50;
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;
const MAX32 = 0xffffffff;
const STORED = 0;
const DEFLATED = 8;

const names = new TextDecoder("utf-8");

class Reader {
  private readonly view: DataView;

  constructor(readonly bytes: Bytes) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }

  private check(at: number, length: number): void {
    if (!Number.isSafeInteger(at) || at < 0 || at + length > this.bytes.length)
      throw new ZipError(ZIP_UNREADABLE);
  }

  u16(at: number): number {
    this.check(at, 2);
    return this.view.getUint16(at, true);
  }

  u32(at: number): number {
    this.check(at, 4);
    return this.view.getUint32(at, true);
  }

  u64(at: number): number {
    this.check(at, 8);
    const value = this.view.getBigUint64(at, true);
    if (value > BigInt(Number.MAX_SAFE_INTEGER)) throw new ZipError(ZIP_UNREADABLE);
    return Number(value);
  }

  slice(at: number, length: number): Bytes {
    this.check(at, length);
    return this.bytes.subarray(at, at + length);
  }
}

function findEnd(r: Reader): number {
  const last = r.bytes.length - 22;
  const first = Math.max(0, last - 65535);
  for (let at = last; at >= first; at--) {
    if (r.u32(at) === EOCD && at + 22 + r.u16(at + 20) <= r.bytes.length) return at;
  }
  throw new ZipError(ZIP_UNREADABLE);
}

/** Entry count, directory offset and size, from the ZIP64 record when the classic one is saturated. */
function directory(r: Reader): { count: number; offset: number; size: number } {
  const end = findEnd(r);
  let count = r.u16(end + 10);
  let size = r.u32(end + 12);
  let offset = r.u32(end + 16);
  if (
    (count === 0xffff || size === MAX32 || offset === MAX32) &&
    end >= 20 &&
    r.u32(end - 20) === ZIP64_LOCATOR
  ) {
    const record = r.u64(end - 20 + 8);
    if (r.u32(record) !== ZIP64_EOCD) throw new ZipError(ZIP_UNREADABLE);
    count = r.u64(record + 32);
    size = r.u64(record + 40);
    offset = r.u64(record + 48);
  }
  if (offset + size > end) throw new ZipError(ZIP_UNREADABLE);
  return { count, offset, size };
}

function zip64Extra(r: Reader, at: number, length: number, entry: ZipEntry): void {
  let p = at;
  while (p + 4 <= at + length) {
    const id = r.u16(p);
    const size = r.u16(p + 2);
    if (id === 0x0001) {
      let q = p + 4;
      const take = () => {
        if (q + 8 > p + 4 + size) throw new ZipError(ZIP_UNREADABLE);
        const value = r.u64(q);
        q += 8;
        return value;
      };
      if (entry.size === MAX32) entry.size = take();
      if (entry.compressedSize === MAX32) entry.compressedSize = take();
      if (entry.localOffset === MAX32) entry.localOffset = take();
      return;
    }
    p += 4 + size;
  }
}

/** Every entry the central directory lists; nothing is expanded. */
export function zipEntries(bytes: Bytes): ZipEntry[] {
  const r = new Reader(bytes);
  const { count, offset, size } = directory(r);
  const out: ZipEntry[] = [];
  let at = offset;
  for (let i = 0; i < count; i++) {
    if (at + 46 > offset + size || r.u32(at) !== CENTRAL) throw new ZipError(ZIP_UNREADABLE);
    const nameLength = r.u16(at + 28);
    const extraLength = r.u16(at + 30);
    const commentLength = r.u16(at + 32);
    const entry: ZipEntry = {
      name: names.decode(r.slice(at + 46, nameLength)),
      flags: r.u16(at + 8),
      method: r.u16(at + 10),
      crc: r.u32(at + 16),
      compressedSize: r.u32(at + 20),
      size: r.u32(at + 24),
      localOffset: r.u32(at + 42),
    };
    zip64Extra(r, at + 46 + nameLength, extraLength, entry);
    out.push(entry);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return out;
}

async function inflate(data: Bytes, size: number): Promise<Bytes> {
  const out = new Uint8Array(size);
  let filled = 0;
  const reader = new Blob([data])
    .stream()
    .pipeThrough(new DecompressionStream("deflate-raw"))
    .getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      // Never trust the declared size: stop the moment the output would pass it.
      if (filled + value.length > size) throw new ZipError(ZIP_DAMAGED);
      out.set(value, filled);
      filled += value.length;
    }
  } catch (e) {
    await reader.cancel().catch(() => undefined);
    throw e instanceof ZipError ? e : new ZipError(ZIP_DAMAGED);
  }
  if (filled !== size) throw new ZipError(ZIP_DAMAGED);
  return out;
}

/** One entry's bytes, checked against its declared size and CRC-32. */
export async function readEntry(bytes: Bytes, entry: ZipEntry): Promise<Bytes> {
  if ((entry.flags & 1) !== 0 || (entry.method !== STORED && entry.method !== DEFLATED))
    throw new ZipError(ZIP_METHOD);
  const r = new Reader(bytes);
  let data: Bytes;
  try {
    if (r.u32(entry.localOffset) !== LOCAL) throw new ZipError(ZIP_DAMAGED);
    const start =
      entry.localOffset + 30 + r.u16(entry.localOffset + 26) + r.u16(entry.localOffset + 28);
    data = r.slice(start, entry.compressedSize);
  } catch {
    throw new ZipError(ZIP_DAMAGED);
  }
  let content: Bytes;
  if (entry.method === STORED) {
    if (entry.compressedSize !== entry.size) throw new ZipError(ZIP_DAMAGED);
    content = data.slice();
  } else {
    content = await inflate(data, entry.size);
  }
  if (crc32(content) !== entry.crc) throw new ZipError(ZIP_DAMAGED);
  return content;
}
