-- Accounts, sign-in state, vaults, items and their change feed.
-- Times are milliseconds since the epoch; sealed texts are stored exactly as received.

CREATE TABLE accounts (
  id                  TEXT PRIMARY KEY,
  email               TEXT NOT NULL UNIQUE,
  kdf                 TEXT NOT NULL,
  secret_key_version  TEXT NOT NULL,
  enc_keyset          TEXT NOT NULL,
  public_key          TEXT NOT NULL,
  srp_group           TEXT NOT NULL,
  srp_salt            TEXT NOT NULL,
  srp_verifier        TEXT NOT NULL,
  recovery_salt       TEXT,
  recovery_verifier   TEXT,
  recovery_blob       TEXT,
  recovery_created_at INTEGER,
  terms_version       TEXT,
  terms_accepted_at   INTEGER,
  travel_enabled      INTEGER NOT NULL DEFAULT 0,
  totp_secret         TEXT,
  totp_last_step      INTEGER NOT NULL DEFAULT 0,
  sms_phone           TEXT,
  created_at          INTEGER NOT NULL
);

CREATE TABLE sessions (
  id           TEXT PRIMARY KEY,
  account_id   TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  token_hash   TEXT NOT NULL UNIQUE,
  kind         TEXT NOT NULL CHECK (kind IN ('access', 'recovery')),
  device_name  TEXT NOT NULL,
  created_at   INTEGER NOT NULL,
  last_used_at INTEGER NOT NULL,
  expires_at   INTEGER NOT NULL
);
CREATE INDEX sessions_account ON sessions(account_id);

CREATE TABLE trusted_devices (
  id           TEXT PRIMARY KEY,
  account_id   TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  token_hash   TEXT NOT NULL UNIQUE,
  device_name  TEXT NOT NULL,
  created_at   INTEGER NOT NULL,
  last_used_at INTEGER NOT NULL
);
CREATE INDEX trusted_devices_account ON trusted_devices(account_id);

CREATE TABLE backup_codes (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  code_hash  TEXT NOT NULL,
  PRIMARY KEY (account_id, code_hash)
);

-- Second-factor setups waiting for their confirming code.
CREATE TABLE mfa_setups (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  method     TEXT NOT NULL CHECK (method IN ('totp', 'sms')),
  secret     TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  attempts   INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (account_id, method)
);

CREATE TABLE vaults (
  id             TEXT PRIMARY KEY,
  owner_id       TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  enc_name       TEXT NOT NULL,
  key_version    INTEGER NOT NULL DEFAULT 1,
  needs_rotation INTEGER NOT NULL DEFAULT 0,
  travel_safe    INTEGER NOT NULL DEFAULT 0,
  created_at     INTEGER NOT NULL
);

CREATE TABLE vault_members (
  vault_id           TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
  account_id         TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  role               TEXT NOT NULL CHECK (role IN ('viewer', 'editor', 'manager')),
  enc_vault_key      TEXT NOT NULL,
  member_key_version INTEGER NOT NULL DEFAULT 1,
  joined_at          INTEGER NOT NULL,
  PRIMARY KEY (vault_id, account_id)
);
CREATE INDEX vault_members_account ON vault_members(account_id);

CREATE TABLE pending_keys (
  vault_id    TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
  account_id  TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  key_version INTEGER NOT NULL,
  from_id     TEXT NOT NULL,
  sealed_key  TEXT NOT NULL,
  proof       TEXT NOT NULL,
  PRIMARY KEY (vault_id, account_id, key_version)
);

CREATE TABLE invites (
  id           TEXT PRIMARY KEY,
  vault_id     TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
  inviter_id   TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  recipient_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  role         TEXT NOT NULL CHECK (role IN ('viewer', 'editor', 'manager')),
  sealed_key   TEXT NOT NULL,
  sealed_name  TEXT NOT NULL,
  proof        TEXT NOT NULL,
  created_at   INTEGER NOT NULL,
  UNIQUE (vault_id, recipient_id)
);
CREATE INDEX invites_recipient ON invites(recipient_id);

-- A purged item keeps its row with empty texts so every feed still reports it once.
CREATE TABLE items (
  id           TEXT PRIMARY KEY,
  vault_id     TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
  enc_overview TEXT NOT NULL,
  enc_details  TEXT NOT NULL,
  version      INTEGER NOT NULL,
  deleted_at   INTEGER,
  updated_at   INTEGER NOT NULL
);
CREATE INDEX items_vault ON items(vault_id);

-- One entry per account and item, moved to a new sequence number on every change the
-- account must see; the feed of an account is its entries in sequence order.
CREATE TABLE feed (
  seq        INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  item_id    TEXT NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  UNIQUE (account_id, item_id)
);
CREATE INDEX feed_account_seq ON feed(account_id, seq);

CREATE TABLE files (
  id          TEXT PRIMARY KEY,
  account_id  TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  vault_id    TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
  item_id     TEXT NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  sha256      TEXT NOT NULL,
  size        INTEGER NOT NULL,
  data        BLOB NOT NULL,
  created_at  INTEGER NOT NULL
);
CREATE INDEX files_account ON files(account_id);
CREATE INDEX files_item ON files(item_id);

CREATE TABLE shares (
  id          TEXT PRIMARY KEY,
  account_id  TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  vault_id    TEXT NOT NULL,
  item_id     TEXT NOT NULL,
  token_hash  TEXT NOT NULL UNIQUE,
  ciphertext  TEXT NOT NULL,
  expires_at  INTEGER NOT NULL,
  max_views   INTEGER,
  views       INTEGER NOT NULL DEFAULT 0,
  created_at  INTEGER NOT NULL
);
CREATE INDEX shares_account ON shares(account_id);
