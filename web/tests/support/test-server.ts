import { afterAll, beforeAll } from "vitest";
import { SERVER_MISSING, serverBinary, startServer, type TestServer } from "./server";

/** One server for the enclosing suite; call the answer to reach it. */
export function useTestServer(): () => TestServer {
  let server: TestServer | undefined;
  beforeAll(async () => {
    server = await startServer();
  });
  afterAll(async () => {
    await server?.stop();
  });
  return () => {
    if (server === undefined) throw new Error("server not started");
    return server;
  };
}

export const haveServer = serverBinary() !== null;
if (!haveServer) console.warn(SERVER_MISSING);
