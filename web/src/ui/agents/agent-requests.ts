// The approval requests waiting for the user: at most one of each kind, each
// answered exactly once (by the user, a newer request, expiry or the native half).

import type { BridgeHandlers } from "../../bridge/bridge-listener";
import {
  parseSessionRequest,
  parseSignInRequest,
  type SessionDecision,
  type SessionRequest,
  type SignInDecision,
  type SignInRequest,
} from "./request-payloads";

/** How long past its expiry a request unanswered by anyone still waits. */
const EXPIRY_GRACE_MS = 5000;
const MAX_TIMER_MS = 2 ** 31 - 1;

interface Slot<R, D> {
  request: R;
  resolve: (decision: D) => void;
  timer: ReturnType<typeof setTimeout>;
}

export interface PendingRequests {
  signIn: SignInRequest | null;
  session: SessionRequest | null;
}

type Kind = "signIn" | "session";

export class AgentRequests {
  private signIn: Slot<SignInRequest, SignInDecision> | null = null;
  private session: Slot<SessionRequest, SessionDecision> | null = null;
  private snapshot: PendingRequests = { signIn: null, session: null };
  private readonly listeners = new Set<() => void>();

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  current = (): PendingRequests => this.snapshot;

  private changed(): void {
    this.snapshot = {
      signIn: this.signIn?.request ?? null,
      session: this.session?.request ?? null,
    };
    for (const fn of [...this.listeners]) fn();
  }

  private timer(kind: Kind, id: string, expiresAt: number): ReturnType<typeof setTimeout> {
    const wait = Math.min(MAX_TIMER_MS, Math.max(0, expiresAt + EXPIRY_GRACE_MS - Date.now()));
    return setTimeout(() => {
      this.finish(kind, id, { decision: "cancelled" });
    }, wait);
  }

  askSignIn(payload: unknown): Promise<SignInDecision> {
    const request = parseSignInRequest(payload, Date.now());
    if (this.signIn) this.finish("signIn", this.signIn.request.id, { decision: "cancelled" });
    return new Promise((resolve) => {
      this.signIn = {
        request,
        resolve,
        timer: this.timer("signIn", request.id, request.expiresAt),
      };
      this.changed();
    });
  }

  askSession(payload: unknown): Promise<SessionDecision> {
    const request = parseSessionRequest(payload, Date.now());
    if (this.session) this.finish("session", this.session.request.id, { decision: "cancelled" });
    return new Promise((resolve) => {
      this.session = {
        request,
        resolve,
        timer: this.timer("session", request.id, request.expiresAt),
      };
      this.changed();
    });
  }

  answerSignIn(id: string, decision: SignInDecision): void {
    this.finish("signIn", id, decision);
  }

  answerSession(id: string, decision: SessionDecision): void {
    this.finish("session", id, decision);
  }

  /** The native half withdrew a request (timeout, setting turned off, agent gone). */
  cancel(id: string): void {
    this.finish("signIn", id, { decision: "cancelled" });
    this.finish("session", id, { decision: "cancelled" });
  }

  /** The app's developer, found while the request was open, makes its Allow buttons usable. */
  adoptTeamId(id: string, teamId: string): void {
    const slot = this.signIn;
    if (slot?.request.id !== id || slot.request.target.kind !== "app") return;
    slot.request = { ...slot.request, target: { ...slot.request.target, teamId } };
    this.changed();
  }

  private finish(kind: "signIn", id: string, decision: SignInDecision): void;
  private finish(kind: "session", id: string, decision: SessionDecision): void;
  private finish(kind: Kind, id: string, decision: SignInDecision | SessionDecision): void;
  private finish(kind: Kind, id: string, decision: SignInDecision | SessionDecision): void {
    if (kind === "signIn") {
      const slot = this.signIn;
      if (slot?.request.id !== id) return;
      this.signIn = null;
      clearTimeout(slot.timer);
      slot.resolve(decision as SignInDecision);
    } else {
      const slot = this.session;
      if (slot?.request.id !== id) return;
      this.session = null;
      clearTimeout(slot.timer);
      slot.resolve(decision as SessionDecision);
    }
    this.changed();
  }
}

/** The window's one set of pending requests, shared by the bridge handlers and the dialogs. */
export const agentRequests = new AgentRequests();

/** The two dialog kinds, registered in their place between the data kinds. */
export function registerApprovalHandlers(handlers: BridgeHandlers, requests: AgentRequests): void {
  handlers.register("agentApprove", (payload) => requests.askSignIn(payload));
  handlers.register("agentApproveSession", (payload) => requests.askSession(payload));
}
