// The native commands each window may call, with their arguments and answers.

export interface AppObject {
  name: string;
  bundleId: string | null;
  exe: string | null;
  title: string | null;
}

export interface AgentSettings {
  enabled: boolean;
  exePath: string;
  os: string;
  websites: boolean;
  apps: boolean;
  websitesUnavailable?: string | null;
  appsUnavailable?: string | null;
}

export interface AgentGrant {
  id: string;
  client: string;
  itemTitle: string;
  target: string;
  once: boolean;
  createdMs: number;
  expiresMs: number;
}

export interface AgentSession {
  id: string;
  client: string;
  identityTitle: string;
  sites: string;
  operations: string[];
  createdMs: number;
  expiresMs: number;
}

export interface AgentActivity {
  atMs: number;
  client: string;
  action: string;
  item: string | null;
  target: string | null;
  result: string;
}

export interface AgentOverview {
  grants: AgentGrant[];
  sessions: AgentSession[];
  activity: AgentActivity[];
}

export interface CommandMap {
  bridge_ready: { args: undefined; result: null };
  bridge_reply: {
    args: { id: string; ok: boolean; data?: unknown; error?: string };
    result: null;
  };
  google_open: { args: { url: string }; result: null };
  agent_vault_state: { args: { unlocked: boolean }; result: null };
  agent_settings: { args: undefined; result: AgentSettings };
  agent_overview: { args: undefined; result: AgentOverview };
  /** A text when session changes were still running at turn-off. */
  agent_set_enabled: { args: { enabled: boolean }; result: string | null };
  /** A grant id or a session id; a text when a revoked session left changes unfinished. */
  agent_revoke: { args: { grantId: string }; result: boolean | string };
  agent_check_app: { args: { id: string }; result: { teamId: string | null } };
  agent_session_commit: { args: { opId: string; account: string }; result: null };
  agent_session_done: { args: { opId: string }; result: null };
  device_key_status: { args: undefined; result: { supported: boolean; available: boolean } };
  device_key_enroll: { args: { accountId: string }; result: unknown };
  device_key_unlock: { args: { accountId: string; credentialId: string }; result: unknown };
  device_key_forget: { args: { accountId: string }; result: null };
  device_key_settle: {
    args: { accountId: string; credentialId: string; kept: boolean };
    result: null;
  };
  device_key_touch: { args: { accountId: string; credentialId: string }; result: null };
  quick_status: { args: undefined; result: { status: string; email: string | null } };
  quick_context: { args: undefined; result: { app: AppObject | null } };
  quick_hide: { args: { restore?: boolean }; result: null };
  quick_search: { args: { query: string }; result: unknown[] };
  quick_fill: { args: { itemId: string; mode: string; submit: boolean }; result: null };
  quick_fill_field: { args: { itemId: string; key: string }; result: null };
  quick_copy: { args: { itemId: string; field: string }; result: null };
  quick_capture: { args: undefined; result: unknown };
  quick_open_main: { args: undefined; result: null };
  /** The vault window's copy buttons: the same clipboard protection as Quick Access. */
  vault_copy: { args: { value: string }; result: null };
  /** Copies served to the first paste only (the setting `oneShotClipboard`). */
  clipboard_one_shot: { args: { enabled: boolean }; result: null };
}

export interface EventMap {
  "bridge:request": { id: string; kind: string; payload: unknown };
  "agent:changed": null;
  "agent:approval-cancel": { id: string };
  "peers:changed": { browser: number; agent: number };
  "quick:context": { app: AppObject | null };
}

export type CommandName = keyof CommandMap;
export type EventName = keyof EventMap;
