/** Accounts whose engines run the membership steps, with a server each test may misbehave. */
import { Engine, type EngineOptions } from "../../src/engine/engine";
import { createAccount } from "../../src/engine/session/create-account";
import { engineHost, sharingHooks } from "../../src/sharing/engine-wiring";
import type { SharingHost } from "../../src/sharing/host";
import { myFingerprint } from "../../src/sharing/my-fingerprint";
import { PASSWORD } from "./accounts";
import { testDevice, uniqueEmail, type FetchBefore, type FetchRewrite } from "./engines";

export interface SharingAccount {
  engine: Engine;
  host: SharingHost;
  email: string;
  secretKey: string;
  requests: { method: string; path: string; body: unknown }[];
  control: { offline: boolean };
  /** swap in a misbehaving server for this account; null for the real one */
  rewrite: FetchRewrite | null;
  before: FetchBefore | null;
  fingerprint(): Promise<string>;
}

/** An engine whose sync runs the membership steps, as the vault window builds it. */
export function engineWithSharing(options: EngineOptions): Engine {
  return new Engine({ ...options, hooks: { ...options.hooks, ...sharingHooks } });
}

export function sharingDevice() {
  const state: { rewrite: FetchRewrite | null; before: FetchBefore | null } = {
    rewrite: null,
    before: null,
  };
  const device = testDevice({
    make: engineWithSharing,
    rewrite: (path, method, answer) =>
      state.rewrite ? state.rewrite(path, method, answer) : Promise.resolve(answer),
    before: (path, method) => (state.before ? state.before(path, method) : Promise.resolve()),
  });
  return { ...device, state, host: engineHost(device.engine) };
}

export async function sharingAccount(serverUrl: string): Promise<SharingAccount> {
  const device = sharingDevice();
  const email = uniqueEmail();
  const secretKey = await createAccount(device.engine, { serverUrl, email, password: PASSWORD });
  const account: SharingAccount = {
    engine: device.engine,
    host: device.host,
    email,
    secretKey,
    requests: device.requests,
    control: device.control,
    get rewrite() {
      return device.state.rewrite;
    },
    set rewrite(fn) {
      device.state.rewrite = fn;
    },
    get before() {
      return device.state.before;
    },
    set before(fn) {
      device.state.before = fn;
    },
    fingerprint: () => myFingerprint(device.host),
  };
  return account;
}

/** Rewrites a JSON answer of the real server. */
export async function editJson(
  answer: Response,
  edit: (body: Record<string, unknown>) => void | Promise<void>,
): Promise<Response> {
  const body = (await answer.json()) as Record<string, unknown>;
  await edit(body);
  return new Response(JSON.stringify(body), {
    status: answer.status,
    headers: { "content-type": "application/json" },
  });
}
