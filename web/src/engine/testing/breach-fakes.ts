/**
 * A stand-in for the public breached-password range service and breach catalogue on
 * loopback, answering in their published formats, and recording every request it sees.
 * Test-only (tests and benchmarks).
 */
import { createHash, randomBytes } from "node:crypto";
import { createServer, type IncomingHttpHeaders } from "node:http";
import type { AddressInfo } from "node:net";

export interface SeenRequest {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
  body: string;
}

export interface FakeBreachServices {
  origin: string;
  seen: SeenRequest[];
  /** most range requests that were open at once */
  maxInFlight: number;
  /** range answers by upper-case prefix: "SUFFIX:COUNT" lines, padded by the fake */
  ranges: Map<string, string[]>;
  /** prefixes answered with 503 */
  failing: Set<string>;
  /** the catalogue's JSON text */
  catalogue: string;
  /** milliseconds each range answer waits */
  delayMs: number;
  close(): Promise<void>;
}

export function sha1Upper(text: string): string {
  return createHash("sha1").update(text, "utf8").digest("hex").toUpperCase();
}

// Random suffixes with count 0, drawn once; each answer takes a random run of them.
const PADS = Array.from(
  { length: 2000 },
  () => randomBytes(18).toString("hex").slice(0, 35).toUpperCase() + ":0",
);

/** A range answer as the service pads it: 800 to 1,000 lines, pads with count 0, CRLF. */
export function paddedAnswer(lines: readonly string[]): string {
  const pads = Math.max(0, 800 + Math.floor(Math.random() * 201) - lines.length);
  const from = Math.floor(Math.random() * (PADS.length - pads));
  return [...lines, ...PADS.slice(from, from + pads)].sort().join("\r\n");
}

export async function startFakeBreachServices(): Promise<FakeBreachServices> {
  let open = 0;
  const fake: Omit<FakeBreachServices, "origin" | "close"> = {
    seen: [],
    maxInFlight: 0,
    ranges: new Map(),
    failing: new Set(),
    catalogue: "[]",
    delayMs: 0,
  };
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk: Buffer) => (body += chunk.toString("utf8")));
    req.on("end", () => {
      const url = req.url ?? "";
      fake.seen.push({ method: req.method ?? "", url, headers: req.headers, body });
      const range = /^\/range\/([0-9A-Fa-f]{5})$/.exec(url);
      if (range !== null) {
        const prefix = (range[1] ?? "").toUpperCase();
        open++;
        fake.maxInFlight = Math.max(fake.maxInFlight, open);
        setTimeout(() => {
          open--;
          if (fake.failing.has(prefix)) {
            res.writeHead(503).end();
            return;
          }
          const lines = fake.ranges.get(prefix) ?? [];
          const answer =
            req.headers["add-padding"] === "true" ? paddedAnswer(lines) : lines.join("\r\n");
          res.writeHead(200, { "content-type": "text/plain" }).end(answer);
        }, fake.delayMs);
        return;
      }
      if (url === "/api/v3/breaches") {
        res.writeHead(200, { "content-type": "application/json" }).end(fake.catalogue);
        return;
      }
      res.writeHead(404).end();
    });
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as AddressInfo;
  return Object.assign(fake, {
    origin: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise<void>((done) => {
        server.closeAllConnections();
        server.close(() => {
          done();
        });
      }),
  });
}
