// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Engine } from "../../engine/engine";
import { createAccount } from "../../engine/session/create-account";
import { revealSecretKey } from "../../engine/session/password-ops";
import { MemoryStorageArea } from "../../engine/store/persistent-area";
import { fastKeyOps } from "../../engine/testing/fast-kdf";
import { NoticesProvider } from "../feedback/notices";
import { VaultProvider } from "../vault/vault-context";
import { DeleteAccountDialog } from "./sections/DeleteAccountSection";
import { ChangePasswordForm } from "./sections/SecuritySection";
import { SettingsView } from "./SettingsView";

const PASSWORD = "correct horse battery staple";

async function localEngine(): Promise<Engine> {
  const engine = new Engine({ storage: new MemoryStorageArea(), keyOps: fastKeyOps });
  await createAccount(engine, { serverUrl: null, email: "ann@example.com", password: PASSWORD });
  return engine;
}

function mount(engine: Engine, ui: ReactNode) {
  return render(
    <NoticesProvider>
      <VaultProvider engine={engine}>{ui}</VaultProvider>
    </NoticesProvider>,
  );
}

function type(label: string, value: string) {
  fireEvent.change(screen.getByLabelText(label, { selector: "input" }), { target: { value } });
}

function enabled(name: string): boolean {
  return !screen.getByRole<HTMLButtonElement>("button", { name }).disabled;
}

function card(name: string): HTMLElement {
  return screen.getByRole("region", { name });
}

let engine: Engine;

beforeEach(async () => {
  engine = await localEngine();
});

afterEach(() => {
  cleanup();
});

describe("delete account", () => {
  it.each([
    ["pw", " Delete ", true],
    ["pw", "delete", true],
    ["pw", "DELETE", true],
    ["pw", "deleted", false],
    ["pw", "del ete", false],
    ["pw", "", false],
    ["", "delete", false],
  ])("password %j and word %j: pressable %s", (password, word, ready) => {
    mount(engine, <DeleteAccountDialog onClose={() => undefined} />);
    type("Master password", password);
    type('Type "delete" to confirm', word);
    expect(enabled("Delete my account")).toBe(ready);
  });

  it("refuses a wrong password and keeps the account", async () => {
    mount(engine, <DeleteAccountDialog onClose={() => undefined} />);
    type("Master password", "not it at all");
    type('Type "delete" to confirm', "delete");
    fireEvent.click(screen.getByRole("button", { name: "Delete my account" }));
    expect(await screen.findByText(/wrong|incorrect/i)).toBeTruthy();
    expect((await engine.state()).status).toBe("unlocked");
  });
});

describe("change master password", () => {
  const strong = "plum-orbit-lantern-97";
  it.each([
    // current, new, confirm, pressable, error shown
    ["old", strong, strong, true, null],
    ["", strong, strong, false, null],
    ["old", strong, strong + "x", false, "Passwords don't match"],
    ["old", "aaaaaaaaaaaa", "aaaaaaaaaaaa", false, "Choose something harder to guess"],
    ["old", "Zx9!qTm#4", "Zx9!qTm#4", false, null],
    ["old", strong, "", false, null],
  ])("current %j, new %j, confirm %j: pressable %s", (current, next, confirm, ready, error) => {
    mount(engine, <ChangePasswordForm onDone={() => undefined} />);
    type("Current master password", current);
    type("New master password", next);
    type("Confirm new master password", confirm);
    expect(enabled("Change password")).toBe(ready);
    for (const text of ["Passwords don't match", "Choose something harder to guess"])
      expect(screen.queryByText(text) !== null).toBe(text === error);
  });

  it("changes the password so the new one unlocks", async () => {
    mount(engine, <ChangePasswordForm onDone={() => undefined} />);
    type("Current master password", PASSWORD);
    type("New master password", strong);
    type("Confirm new master password", strong);
    fireEvent.click(screen.getByRole("button", { name: "Change password" }));
    expect(await screen.findByText("Master password changed on all devices")).toBeTruthy();
    const { lock, unlock } = await import("../../engine/session/unlock");
    await lock(engine);
    await expect(unlock(engine, PASSWORD)).rejects.toThrow();
    await unlock(engine, strong);
    expect((await engine.state()).status).toBe("unlocked");
  });
});

describe("settings page on a device-only vault", () => {
  it("shows no Sync now and explains two-step verification", async () => {
    mount(engine, <SettingsView />);
    await screen.findByRole("heading", { name: "Settings" });
    await screen.findByText("None (this device only)");
    expect(screen.queryByRole("button", { name: "Sync now" })).toBeNull();
    expect(
      screen.getByText(
        "Two-step verification protects signing in to your sync server. Turn on sync to use it.",
      ),
    ).toBeTruthy();
  });

  it.each([
    ["When I close the tab", 0],
    ["After 1 hour", 60],
    ["After 1 minute", 1],
  ])("stores %j as %i minutes", async (label, minutes) => {
    mount(engine, <SettingsView />);
    const security = await screen.findByRole("region", { name: "Security" });
    fireEvent.click(within(security).getByRole("radio", { name: label }));
    await waitFor(async () => {
      expect((await engine.getSettings()).autoLockMinutes).toBe(minutes);
    });
    expect(within(security).getByRole<HTMLInputElement>("radio", { name: label }).checked).toBe(
      true,
    );
  });

  it("applies the theme and the clipboard switches as they are chosen", async () => {
    mount(engine, <SettingsView />);
    const appearance = await screen.findByRole("region", { name: "Appearance" });
    fireEvent.click(within(appearance).getByRole("radio", { name: "Dark" }));
    await waitFor(async () => {
      expect((await engine.getSettings()).theme).toBe("dark");
    });
    const oneShot = () =>
      within(card("Security")).getByRole<HTMLInputElement>("switch", {
        name: "Paste copied passwords only once",
      });
    expect(oneShot().checked).toBe(false);
    fireEvent.click(oneShot());
    await waitFor(async () => {
      expect((await engine.getSettings()).oneShotClipboard).toBe(true);
    });
    fireEvent.click(
      within(card("Security")).getByRole("switch", { name: "Clear copied passwords" }),
    );
    await waitFor(async () => {
      expect((await engine.getSettings()).clearClipboard).toBe(false);
    });
    // Only copies that clear can be withdrawn after a paste.
    await waitFor(() => {
      expect(oneShot().disabled).toBe(true);
    });
  });

  it.each([
    ["http://127.0.0.1:1", "pw", true, true],
    ["  ", "pw", true, false],
    ["http://127.0.0.1:1", "", true, false],
    ["http://127.0.0.1:1", "pw", false, false],
  ])(
    "turn on sync with server %j, password %j, terms %s: pressable %s",
    async (server, pw, terms, ready) => {
      mount(engine, <SettingsView />);
      const sync = await screen.findByRole("region", { name: "Sync across devices" });
      fireEvent.click(within(sync).getByRole("button", { name: "Turn on sync…" }));
      type("Sync server", server);
      fireEvent.change(within(sync).getByLabelText("Master password", { selector: "input" }), {
        target: { value: pw },
      });
      if (terms) fireEvent.click(within(sync).getByRole("checkbox"));
      expect(
        within(sync).getByRole<HTMLButtonElement>("button", { name: "Connect and upload" })
          .disabled,
      ).toBe(!ready);
    },
  );

  it("shows the Secret Key only after the master password, keeping a wrong one's error in the dialog", async () => {
    mount(engine, <SettingsView />);
    const account = await screen.findByRole("region", { name: "Account" });
    const ask = () => {
      fireEvent.click(
        within(account).getByRole("button", { name: "Show Secret Key (to add a device)" }),
      );
      return screen.getByRole("dialog", { name: "Confirm master password" });
    };
    const field = (dialog: HTMLElement) =>
      within(dialog).getByLabelText<HTMLInputElement>("Master password", { selector: "input" });

    let dialog = ask();
    fireEvent.change(field(dialog), { target: { value: "not it at all" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Show" }));
    expect(await within(dialog).findByText(/wrong|incorrect/i)).toBeTruthy();
    expect(field(dialog).value).toBe("");
    expect(screen.queryByLabelText("Secret Key")).toBeNull();

    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await waitFor(() => {
      expect(screen.queryByRole("dialog")).toBeNull();
    });
    dialog = ask();
    expect(field(dialog).value).toBe("");
    expect(within(dialog).queryByText(/wrong|incorrect/i)).toBeNull();

    fireEvent.change(field(dialog), { target: { value: PASSWORD } });
    fireEvent.submit(field(dialog));
    const key = await screen.findByLabelText("Secret Key");
    expect(key.textContent).toBe(await revealSecretKey(engine, PASSWORD));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("asks before signing out and keeps everything when declined", async () => {
    mount(engine, <SettingsView />);
    const device = await screen.findByRole("region", { name: "This device" });
    fireEvent.click(within(device).getByRole("button", { name: "Sign out" }));
    expect(
      await screen.findByText(
        "Sign out and erase your vault from this device? It isn't synced anywhere, so it can't be recovered.",
      ),
    ).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
      await Promise.resolve();
    });
    expect((await engine.state()).status).toBe("unlocked");
  });
});
