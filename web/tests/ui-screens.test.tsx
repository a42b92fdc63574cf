// @vitest-environment happy-dom
// The onboarding and lock screens over a real engine (device-only, cheap key derivation).
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { lock } from "../src/engine/session/unlock";
import { createAccount } from "../src/engine/session/create-account";
import { canCreate, type CreateForm } from "../src/ui/onboarding/account-rules";
import { App } from "../src/ui/App";
import { testDevice } from "./support/engines";

const PASSWORD = "correct horse battery staple";

afterEach(() => {
  cleanup();
});

function type(label: string | RegExp, value: string) {
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
}

const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });

describe("Create account enabling rule", () => {
  const good: CreateForm = {
    email: "me@example.com",
    password: PASSWORD,
    confirm: PASSWORD,
    storage: "sync",
    server: "https://sync.example",
    understood: true,
    terms: true,
  };
  it.each([
    { name: "everything filled in", change: {}, enabled: true },
    {
      name: "a nine-character password, however strong",
      change: { password: "Zq#8v!Lp2", confirm: "Zq#8v!Lp2" },
      enabled: false,
    },
    {
      name: "ten characters but weak",
      change: { password: "aaaaaaaaaa", confirm: "aaaaaaaaaa" },
      enabled: false,
    },
    { name: "confirmation differs", change: { confirm: PASSWORD + "!" }, enabled: false },
    { name: "e-mail without a dot after the @", change: { email: "me@example" }, enabled: false },
    { name: "e-mail with a space", change: { email: "me @example.com" }, enabled: false },
    { name: "the first box unticked", change: { understood: false }, enabled: false },
    { name: "the terms unticked", change: { terms: false }, enabled: false },
    { name: "sync with a blank server", change: { server: "  " }, enabled: false },
    {
      name: "device only with a blank server",
      change: { storage: "device", server: "" },
      enabled: true,
    },
  ] as { name: string; change: Partial<CreateForm>; enabled: boolean }[])(
    "$name",
    ({ change, enabled }) => {
      expect(canCreate({ ...good, ...change })).toBe(enabled);
    },
  );

  it("the form shows its errors and enables the button only when every rule holds", async () => {
    const { engine } = testDevice();
    render(<App engine={engine} />);
    fireEvent.click(await screen.findByRole("button", { name: "Create an account" }));
    const create = button("Create account");
    type("Email", "me@example.com");
    type("Master password", "aaaa");
    expect(
      screen.getByText("Pick something harder to guess — it protects everything."),
    ).toBeTruthy();
    type("Master password", PASSWORD);
    type("Confirm master password", PASSWORD + "x");
    expect(screen.getByText("Passwords don't match")).toBeTruthy();
    type("Confirm master password", PASSWORD);
    fireEvent.click(
      screen.getByText("I understand nobody — including Obelin — can recover my master password."),
    );
    fireEvent.click(screen.getByText(/I am at least 18 and agree to the/));
    expect(create.disabled).toBe(false);
    type("Server", "");
    expect(create.disabled).toBe(true);
    fireEvent.click(screen.getByText("Keep my vault on this device"));
    expect(create.disabled).toBe(false);
  });
});

describe("lock screen", () => {
  async function lockedEngine() {
    const device = testDevice();
    await createAccount(device.engine, {
      serverUrl: null,
      email: "lock@example.com",
      password: PASSWORD,
    });
    await lock(device.engine);
    return device.engine;
  }

  it("keeps Unlock off while the field is empty, and a failed unlock empties the field", async () => {
    const engine = await lockedEngine();
    render(<App engine={engine} />);
    await screen.findByRole("heading", { name: "Unlock Obelin" });
    expect(screen.getByText("lock@example.com")).toBeTruthy();
    expect(button("Unlock").disabled).toBe(true);
    type("Master password", "wrong password");
    expect(button("Unlock").disabled).toBe(false);
    fireEvent.click(button("Unlock"));
    await screen.findByText(/Wrong master password/, undefined, { timeout: 20000 });
    expect(screen.getByLabelText<HTMLInputElement>("Master password").value).toBe("");
    expect(screen.getByRole("heading", { name: "Unlock Obelin" })).toBeTruthy();

    type("Master password", PASSWORD);
    fireEvent.click(button("Unlock"));
    await screen.findByText("Your vault is empty", undefined, { timeout: 20000 });
  });

  it("declining the sign-out question leaves the account in place", async () => {
    const engine = await lockedEngine();
    render(<App engine={engine} />);
    fireEvent.click(await screen.findByRole("button", { name: "Sign out of this device" }));
    await screen.findByText(
      "Erase Obelin from this device? Your vault is stored only here and isn't synced anywhere, so it can't be recovered.",
    );
    fireEvent.click(button("Cancel"));
    await waitFor(() => {
      expect(screen.queryByRole("alertdialog")).toBeNull();
    });
    await act(async () => {
      expect((await engine.state()).status).toBe("locked");
    });
  });
});
