import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import { randomBytes } from "../crypto/primitives";
import { srpXFromHex } from "../crypto/srp-client";
import type { Stores, Announce, Observable, Clock } from "../core/capabilities";
import { SerialQueue } from "../core/exclusive";
import { unlockWithKeyset } from "../session/unlock";
import type { DeviceUnlockRecord, UnlockedSession } from "../store/records";
import {
  BUNDLE_LIFETIME_MS,
  contextLabel,
  deviceKeyFromKeyset,
  DeviceUnlockError,
  newDeviceKey,
  openBundle,
  sealBundle,
  type DeviceUnlockBundle,
} from "./device-unlock-seal";
import { PASSWORD_CHANGED } from "../sync/sync-run";
import { loginExponent, type PasswordOpsDeps } from "./password-ops";
import type { UnlockDeps } from "./unlock";

/** What these operations use of the engine. */
export type DeviceUnlockDeps = Stores &
  Announce &
  Observable &
  Clock &
  PasswordOpsDeps &
  UnlockDeps;

export type { DeviceUnlockRecord };

export interface DeviceUnlockStatus {
  accountId: string | null;
  enrolled: boolean;
  available: boolean;
  reason: "password-changed" | "expired" | null;
  credentialId: string | null;
  prfSalt: string | null;
  expiresAt: number | null;
}

/** The native half's device-key commands this controller uses; it goes on when one fails, which the caller logs. */
export type DeviceKeyCommand = (
  cmd: "device_key_forget" | "device_key_touch",
  args: { accountId: string; credentialId?: string },
) => Promise<unknown>;

const ENROLL_MS = 300000;
const CREDENTIAL_ID = /^[A-Za-z0-9_-]{16,1400}$/;
const TURNED_OFF =
  "Unlocking with your device didn't work, so it was turned off on this device. Unlock with your master password, then turn it on again in Settings.";

/** The vault side of unlocking with a device-held key. */
export class DeviceUnlock {
  private pending: { prfSalt: string; accountId: string; expiresAt: number } | null = null;
  private readonly chain = new SerialQueue();
  private readonly forgotten = new Set<string>();

  constructor(
    private readonly engine: DeviceUnlockDeps,
    private readonly command: DeviceKeyCommand,
  ) {}

  private async record(): Promise<DeviceUnlockRecord | undefined> {
    // Any version an earlier or later build stored: checked before use.
    const record = (await this.engine.local.get("deviceUnlock")) as
      (Omit<DeviceUnlockRecord, "v"> & { v: unknown }) | undefined;
    if (record === undefined) return undefined;
    const profile = await this.engine.loadProfile();
    if (record.v !== 1 || record.accountId !== profile?.accountId) {
      await this.erase(record as DeviceUnlockRecord);
      return undefined;
    }
    return record as DeviceUnlockRecord;
  }

  async erase(record?: DeviceUnlockRecord): Promise<void> {
    const current = record ?? (await this.engine.local.get("deviceUnlock"));
    await this.engine.local.remove("deviceUnlock");
    if (current !== undefined)
      await this.command("device_key_forget", { accountId: current.accountId }).catch(
        () => undefined,
      );
  }

  async status(): Promise<DeviceUnlockStatus> {
    const profile = await this.engine.loadProfile();
    const record = await this.record();
    if (record === undefined) {
      const accountId = profile?.accountId ?? null;
      if (accountId !== null && !this.forgotten.has(accountId)) {
        this.forgotten.add(accountId);
        await this.command("device_key_forget", { accountId }).catch(() => undefined);
      }
      return {
        accountId,
        enrolled: false,
        available: false,
        reason: null,
        credentialId: null,
        prfSalt: null,
        expiresAt: null,
      };
    }
    const reason =
      profile?.server.kdf.salt !== record.kdfSalt
        ? "password-changed"
        : this.engine.now() >= record.expiresAt
          ? "expired"
          : null;
    return {
      accountId: record.accountId,
      enrolled: true,
      available: reason === null,
      reason,
      credentialId: record.credentialId,
      prfSalt: record.prfSalt,
      expiresAt: record.expiresAt,
    };
  }

  async begin(password: string) {
    await this.engine.requireSession();
    await loginExponent(this.engine, password);
    const profile = await this.engine.requireProfile();
    const prfSalt = toBase64Url(randomBytes(32));
    this.pending = {
      prfSalt,
      accountId: profile.accountId,
      expiresAt: this.engine.now() + ENROLL_MS,
    };
    return {
      accountId: profile.accountId,
      challenge: toBase64Url(randomBytes(32)),
      userId: toBase64Url(randomBytes(16)),
      userName: profile.email,
      prfSalt,
    };
  }

  private async sealFor(
    session: UnlockedSession,
    record: Omit<DeviceUnlockRecord, "bundle" | "expiresAt" | "kdfSalt" | "sealedFor">,
    dk: Uint8Array<ArrayBuffer>,
  ): Promise<DeviceUnlockRecord> {
    const profile = await this.engine.requireProfile();
    const now = this.engine.now();
    const bundle: DeviceUnlockBundle = {
      v: 1,
      accountId: record.accountId,
      privateKey: session.privateKey,
      symKey: session.symKey,
      x: session.x,
      kdfSalt: profile.server.kdf.salt,
      sealedAt: now,
      expiresAt: now + BUNDLE_LIFETIME_MS,
    };
    const label = contextLabel(record.accountId, record.credentialId);
    return {
      ...record,
      bundle: await sealBundle(dk, bundle, label),
      expiresAt: bundle.expiresAt,
      kdfSalt: bundle.kdfSalt,
      sealedFor: session.unlockedAt,
    };
  }

  async finish(credentialId: string, prfOutputText: string): Promise<DeviceUnlockStatus> {
    const pending = this.pending;
    this.pending = null;
    if (pending === null || this.engine.now() > pending.expiresAt)
      throw new Error("Start again: turning on device unlock took too long");
    if (!CREDENTIAL_ID.test(credentialId))
      throw new Error("The authenticator returned an invalid credential");
    await this.chain.run(async () => {
      const session = await this.engine.requireSession();
      const profile = await this.engine.requireProfile();
      if (profile.accountId !== pending.accountId)
        throw new Error("The account changed; start again");
      const label = contextLabel(profile.accountId, credentialId);
      const { dk, parts } = await newDeviceKey(
        fromBase64Url(prfOutputText),
        fromBase64Url(session.symKey),
        label,
      );
      const base = {
        v: 1 as const,
        accountId: profile.accountId,
        credentialId,
        prfSalt: pending.prfSalt,
        ...parts,
        createdAt: this.engine.now(),
        openedFor: 0,
      };
      await this.engine.local.set("deviceUnlock", await this.sealFor(session, base, dk));
    });
    this.engine.emit();
    return this.status();
  }

  async unlockWithDevice(credentialId: string, prfOutputText: string): Promise<void> {
    const record = await this.record();
    if (record === undefined) throw new Error("Unlocking with your device isn't turned on here");
    if (record.credentialId !== credentialId)
      throw new Error("That isn't the credential Obelin set up on this device");
    const profile = await this.engine.requireProfile();
    let bundle: DeviceUnlockBundle;
    try {
      const label = contextLabel(record.accountId, credentialId);
      bundle = await openBundle(fromBase64Url(prfOutputText), record, label, {
        accountId: profile.accountId,
        kdfSalt: profile.server.kdf.salt,
        now: this.engine.now(),
      });
    } catch (e) {
      if (e instanceof DeviceUnlockError && e.code === "expired")
        throw new Error(
          "For your security, enter your master password. You can unlock with your device again afterwards.",
          { cause: e },
        );
      if (e instanceof DeviceUnlockError && e.code === "password-changed")
        throw new Error(
          "Your master password changed. Enter it once to keep unlocking with your device.",
          { cause: e },
        );
      await this.erase(record);
      throw new Error(TURNED_OFF, { cause: e });
    }
    let unlockedAt: number;
    try {
      unlockedAt = await unlockWithKeyset(
        this.engine,
        fromBase64Url(bundle.privateKey),
        fromBase64Url(bundle.symKey),
        srpXFromHex(bundle.x),
      );
    } catch (e) {
      await this.erase(record);
      throw new Error(TURNED_OFF, { cause: e });
    }
    await this.engine.local.set("deviceUnlock", { ...record, openedFor: unlockedAt });
  }

  /** After a password unlock: extends device unlock by 14 days without asking the device. */
  refresh(): Promise<void> {
    return this.chain.run(async () => {
      const record = await this.record();
      const session = await this.engine.session.get("unlocked");
      const profile = await this.engine.loadProfile();
      if (record === undefined || session === undefined || profile === undefined) return;
      const saltSame = profile.server.kdf.salt === record.kdfSalt;
      const known =
        session.unlockedAt === record.sealedFor ||
        session.unlockedAt === record.openedFor ||
        session.unlockedAt < Math.max(record.sealedFor, record.openedFor);
      if (saltSame && known) return;
      try {
        const label = contextLabel(record.accountId, record.credentialId);
        const dk = await deviceKeyFromKeyset(
          fromBase64Url(session.symKey),
          record.wrappedByKeyset,
          label,
        );
        const next = await this.sealFor(session, record, dk);
        const latest = await this.engine.local.get("deviceUnlock");
        const still = await this.engine.session.get("unlocked");
        if (latest?.bundle !== record.bundle || still?.unlockedAt !== session.unlockedAt) return;
        await this.engine.local.set("deviceUnlock", next);
        await this.command("device_key_touch", {
          accountId: record.accountId,
          credentialId: record.credentialId,
        }).catch(() => undefined);
      } catch {
        await this.erase(record);
      }
    });
  }

  disable(): Promise<void> {
    return this.erase();
  }

  /** Refreshes after each unlock; erases when the account goes or its password changed elsewhere. */
  watch(): () => void {
    return this.engine.subscribe((state) => {
      const done = (e: unknown) => {
        console.error("device unlock upkeep failed", e);
      };
      if (
        state.status === "no-account" ||
        (state.status === "unlocked" && state.syncError === PASSWORD_CHANGED)
      ) {
        this.erase().catch(done);
      } else if (state.status === "unlocked") {
        this.refresh().catch(done);
      }
    });
  }
}
