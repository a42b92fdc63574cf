/** Writes small ZIP archives for reader tests: stored or deflated entries, optionally ZIP64, sizes may lie. */
import { deflateRawSync } from "node:zlib";
import { crc32 } from "../importers/crc32";

export interface ZipInput {
  name: string;
  data: Uint8Array;
  /** 0 stored, 8 deflated (default), anything else is written as is */
  method?: number;
  /** the uncompressed size the directory claims, when it should lie */
  declaredSize?: number;
}

class Out {
  readonly parts: Buffer[] = [];
  length = 0;
  push(buffer: Buffer | Uint8Array): void {
    const b = Buffer.from(buffer);
    this.parts.push(b);
    this.length += b.length;
  }
}

function header(fields: [number, 2 | 4 | 8][]): Buffer {
  const size = fields.reduce((n, [, w]) => n + w, 0);
  const b = Buffer.alloc(size);
  let at = 0;
  for (const [value, width] of fields) {
    if (width === 2) b.writeUInt16LE(value, at);
    else if (width === 4) b.writeUInt32LE(value >>> 0, at);
    else b.writeBigUInt64LE(BigInt(value), at);
    at += width;
  }
  return b;
}

export function makeZip(
  entries: readonly ZipInput[],
  options: { zip64?: boolean } = {},
): Uint8Array<ArrayBuffer> {
  const out = new Out();
  const central = new Out();
  const max = 0xffffffff;
  for (const entry of entries) {
    const method = entry.method ?? 8;
    const body = method === 8 ? deflateRawSync(entry.data) : Buffer.from(entry.data);
    const name = Buffer.from(entry.name, "utf8");
    const size = entry.declaredSize ?? entry.data.length;
    const crc = crc32(entry.data);
    const offset = out.length;
    out.push(
      header([
        [0x04034b50, 4],
        [20, 2],
        [0x0800, 2],
        [method, 2],
        [0, 2],
        [0, 2],
        [crc, 4],
        [body.length, 4],
        [size, 4],
        [name.length, 2],
        [0, 2],
      ]),
    );
    out.push(name);
    out.push(body);
    const extra = options.zip64
      ? header([
          [1, 2],
          [24, 2],
          [size, 8],
          [body.length, 8],
          [offset, 8],
        ])
      : Buffer.alloc(0);
    const z = options.zip64;
    central.push(
      header([
        [0x02014b50, 4],
        [45, 2],
        [45, 2],
        [0x0800, 2],
        [method, 2],
        [0, 2],
        [0, 2],
        [crc, 4],
        [z ? max : body.length, 4],
        [z ? max : size, 4],
        [name.length, 2],
        [extra.length, 2],
        [0, 2],
        [0, 2],
        [0, 2],
        [0, 4],
        [z ? max : offset, 4],
      ]),
    );
    central.push(name);
    central.push(extra);
  }
  const cdOffset = out.length;
  for (const part of central.parts) out.push(part);
  if (options.zip64) {
    const record = out.length;
    out.push(
      header([
        [0x06064b50, 4],
        [44, 8],
        [45, 2],
        [45, 2],
        [0, 4],
        [0, 4],
        [entries.length, 8],
        [entries.length, 8],
        [central.length, 8],
        [cdOffset, 8],
      ]),
    );
    out.push(
      header([
        [0x07064b50, 4],
        [0, 4],
        [record, 8],
        [1, 4],
      ]),
    );
    out.push(
      header([
        [0x06054b50, 4],
        [0, 2],
        [0, 2],
        [0xffff, 2],
        [0xffff, 2],
        [max, 4],
        [max, 4],
        [0, 2],
      ]),
    );
  } else {
    out.push(
      header([
        [0x06054b50, 4],
        [0, 2],
        [0, 2],
        [entries.length, 2],
        [entries.length, 2],
        [central.length, 4],
        [cdOffset, 4],
        [0, 2],
      ]),
    );
  }
  return new Uint8Array(Buffer.concat(out.parts));
}
