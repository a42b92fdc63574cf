// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Engine } from "../../engine/engine";
import { listItems, saveItem } from "../../engine/items/item-ops";
import { defaultVault } from "../../engine/items/vault-ops";
import { createAccount } from "../../engine/session/create-account";
import { MemoryStorageArea } from "../../engine/store/persistent-area";
import { fastKeyOps } from "../../engine/testing/fast-kdf";
import { NoticesProvider } from "../feedback/notices";
import { VaultProvider } from "../vault/vault-context";
import { ItemEditor } from "./ItemEditor";
import { ItemView } from "./ItemView";
import type { DecryptedItem } from "./item-actions";

async function unlockedEngine(): Promise<{ engine: Engine; vaultId: string }> {
  const engine = new Engine({ storage: new MemoryStorageArea(), keyOps: fastKeyOps });
  await createAccount(engine, {
    serverUrl: null,
    email: "ann@example.com",
    password: "correct horse battery staple",
  });
  const vault = await defaultVault(engine);
  if (vault === null) throw new Error("no vault");
  return { engine, vaultId: vault.id };
}

function mount(engine: Engine, ui: ReactNode) {
  return render(
    <NoticesProvider>
      <VaultProvider engine={engine}>{ui}</VaultProvider>
    </NoticesProvider>,
  );
}

function input(label: string): HTMLInputElement | HTMLTextAreaElement {
  return screen.getByLabelText(label, { selector: "input, textarea" });
}

function type(label: string, value: string) {
  fireEvent.change(input(label), { target: { value } });
}

async function only(engine: Engine): Promise<DecryptedItem> {
  const items = await listItems(engine);
  expect(items).toHaveLength(1);
  return items[0] as DecryptedItem;
}

let engine: Engine;
let vaultId: string;

beforeEach(async () => {
  ({ engine, vaultId } = await unlockedEngine());
});

afterEach(() => {
  cleanup();
});

describe("item editor", () => {
  it("refuses an empty title and saves nothing", async () => {
    const done = vi.fn();
    mount(engine, <ItemEditor itemId={null} category="login" vaultId={null} onDone={done} />);
    await screen.findByLabelText("Title", { selector: "input" });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Give this item a title")).toBeTruthy();
    expect(done).not.toHaveBeenCalled();
    expect(await listItems(engine)).toHaveLength(0);
    // With one vault there is nothing to choose.
    expect(screen.queryByLabelText("Vault")).toBeNull();
  });

  it("adds a login with a generated password, cleaned as it is saved", async () => {
    const done = vi.fn();
    mount(engine, <ItemEditor itemId={null} category="login" vaultId={null} onDone={done} />);
    await screen.findByLabelText("Title", { selector: "input" });
    type("Title", "  Mail  ");
    type("Username", "ann");
    fireEvent.click(screen.getByRole("button", { name: "Generate password" }));
    type("Website 1", " https://mail.example ");
    fireEvent.click(screen.getByRole("button", { name: "Add website" }));
    fireEvent.click(screen.getByRole("button", { name: "Add field" }));
    type("Label 1", "Door");
    type("Tags", "work,,finance,");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => {
      expect(done).toHaveBeenCalled();
    });
    const saved = await only(engine);
    expect(done).toHaveBeenCalledWith(saved.id);
    expect(saved.overview).toMatchObject({
      category: "login",
      title: "Mail",
      urls: ["https://mail.example"],
      tags: ["work", "finance"],
      favorite: false,
    });
    expect(saved.details.fields.username).toBe("ann");
    expect(String(saved.details.fields.password)).toHaveLength(20);
    expect(saved.details.custom).toEqual([{ label: "Door", value: "", concealed: false }]);
    expect(await screen.findByText("Added to your vault")).toBeTruthy();
  });

  it("removes a cleared field and keeps the old password in the history", async () => {
    const item = await saveItem(engine, {
      vaultId,
      overview: { category: "login", title: "Bank" },
      details: { fields: { username: "ann", password: "old" } },
    });
    const done = vi.fn();
    mount(engine, <ItemEditor itemId={item.id} category="login" vaultId={null} onDone={done} />);
    expect(await screen.findByRole("heading", { name: "Edit Bank" })).toBeTruthy();
    type("Username", "");
    type("Password", "new password");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => {
      expect(done).toHaveBeenCalledWith(item.id);
    });
    const saved = await only(engine);
    expect(saved.details.fields).toEqual({ password: "new password" });
    expect(saved.details.passwordHistory?.map((entry) => entry.value)).toEqual(["old"]);
  });

  it("asks before an SSH key replaces the one the item has", async () => {
    const item = await saveItem(engine, {
      vaultId,
      overview: { category: "sshKey", title: "Server key" },
      details: { fields: { privateKey: "old key" } },
    });
    mount(
      engine,
      <ItemEditor itemId={item.id} category="sshKey" vaultId={null} onDone={vi.fn()} />,
    );
    fireEvent.click(await screen.findByRole("button", { name: "Generate a new key" }));
    expect(await screen.findByText(/Replace this item's key with a new one\?/)).toBeTruthy();
    fireEvent.click(
      within(screen.getByRole("alertdialog")).getByRole("button", { name: "Cancel" }),
    );
    await waitFor(() => {
      expect(screen.queryByText(/Replace this item's key/)).toBeNull();
    });
    expect(input("Private key").value).toBe("old key");
    fireEvent.click(screen.getByRole("button", { name: "Generate a new key" }));
    fireEvent.click(await screen.findByRole("button", { name: "Replace key" }));
    await waitFor(() => {
      expect(input("Private key").value).toMatch(/^-----BEGIN OPENSSH PRIVATE KEY-----/);
    });
    expect(input("Key type").value).toBe("Ed25519");
    expect(input("Fingerprint").value).toMatch(/^SHA256:/);
  });

  it("puts a new API key in the credential", async () => {
    mount(engine, <ItemEditor itemId={null} category="api" vaultId={null} onDone={vi.fn()} />);
    fireEvent.click(await screen.findByRole("button", { name: "Generate a new key" }));
    expect(input("Credential").value).toMatch(/^[A-Za-z0-9_-]{43}$/);
  });
});

describe("item view", () => {
  it("shows fields, masks secrets until revealed, and toggles the favourite", async () => {
    const item = await saveItem(engine, {
      vaultId,
      overview: {
        category: "login",
        title: "Mail",
        urls: ["https://WWW.Mail.Example/"],
        tags: ["work"],
      },
      details: { fields: { username: "ann", password: "s3cret", totp: "not base32!" } },
    });
    mount(engine, <ItemView itemId={item.id} onEdit={vi.fn()} onClose={vi.fn()} />);
    expect(await screen.findByRole("heading", { name: "Mail" })).toBeTruthy();
    expect(screen.queryByText("s3cret")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Reveal Password" }));
    expect(screen.getByText("s3cret")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Hide Password" })).toBeTruthy();
    expect(await screen.findByText("Invalid setup key")).toBeTruthy();
    expect(screen.getByText("mail.example")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Open website" }).getAttribute("href")).toBe(
      "https://www.mail.example/",
    );
    expect(screen.getByText("work")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Add to favorites" }));
    expect(await screen.findByText("Added to favorites")).toBeTruthy();
    expect((await only(engine)).overview.favorite).toBe(true);
    expect(await screen.findByRole("button", { name: "Remove from favorites" })).toBeTruthy();
  });

  it("archives and goes back; a trashed item offers only Restore", async () => {
    const item = await saveItem(engine, {
      vaultId,
      overview: { category: "password", title: "Wi-Fi" },
      details: { fields: { password: "pw" } },
    });
    const close = vi.fn();
    mount(engine, <ItemView itemId={item.id} onEdit={vi.fn()} onClose={close} />);
    expect(await screen.findByRole("button", { name: "Convert to login" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Archive" }));
    expect(await screen.findByText("Archived Wi-Fi")).toBeTruthy();
    expect(close).toHaveBeenCalledTimes(1);
    expect(await screen.findByText(/This item is archived\./)).toBeTruthy();
    fireEvent.click(await screen.findByRole("button", { name: "Move to Trash" }));
    expect(await screen.findByText("This item is in the Trash.")).toBeTruthy();
    const toolbar = screen.getByRole("toolbar");
    expect(Array.from(toolbar.querySelectorAll("button")).map((b) => b.textContent)).toEqual([
      "Restore",
    ]);
  });

  it("converts a bare password to a login and opens the editor on the login", async () => {
    const item = await saveItem(engine, {
      vaultId,
      overview: { category: "password", title: "Router" },
      details: { fields: { password: "pw" } },
    });
    let editing = false;
    const view = mount(
      engine,
      <ItemView
        itemId={item.id}
        onEdit={() => {
          editing = true;
        }}
        onClose={vi.fn()}
      />,
    );
    fireEvent.click(await screen.findByRole("button", { name: "Convert to login" }));
    expect(
      await screen.findByText("Converted to a login. Add a username and website."),
    ).toBeTruthy();
    expect(editing).toBe(true);
    view.rerender(
      <NoticesProvider>
        <VaultProvider engine={engine}>
          <ItemEditor itemId={item.id} category="login" vaultId={null} onDone={vi.fn()} />
        </VaultProvider>
      </NoticesProvider>,
    );
    // The editor starts from the converted item even before the listing has caught up.
    expect(await screen.findByLabelText("Username", { selector: "input" })).toBeTruthy();
    expect((await only(engine)).overview.category).toBe("login");
  });

  it.each([
    [1_000_000_044, "6 seconds left", false],
    [1_000_000_047, "3 seconds left", true],
  ])("at %i s the one-time code has %s, urgent %s", async (seconds, left, urgent) => {
    const item = await saveItem(engine, {
      vaultId,
      overview: { category: "login", title: "Code" },
      details: { fields: { totp: "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ" } },
    });
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(seconds * 1000 + 100);
    try {
      mount(engine, <ItemView itemId={item.id} onEdit={vi.fn()} onClose={vi.fn()} />);
      const ring = await screen.findByRole("img", { name: left });
      expect(ring.closest(".otp")?.hasAttribute("data-urgent")).toBe(urgent);
      expect(screen.getByRole("button", { name: "Copy one-time code" })).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", /^\d{3} \d{3}$/],
    ["otpauth://totp/Bank?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=7", /^\d{4} \d{3}$/],
    ["otpauth://totp/Bank?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=8", /^\d{4} \d{4}$/],
  ])("shows the code of %s in two halves", async (totp, shape) => {
    const item = await saveItem(engine, {
      vaultId,
      overview: { category: "login", title: "Code" },
      details: { fields: { totp } },
    });
    mount(engine, <ItemView itemId={item.id} onEdit={vi.fn()} onClose={vi.fn()} />);
    await screen.findByRole("button", { name: "Copy one-time code" });
    expect(document.querySelector(".otp-code")?.textContent).toMatch(shape);
  });

  it("says when the item is gone", async () => {
    mount(
      engine,
      <ItemView itemId="00000000-0000-4000-8000-000000000000" onEdit={vi.fn()} onClose={vi.fn()} />,
    );
    expect(await screen.findByText("This item isn't here anymore")).toBeTruthy();
    await act(() => Promise.resolve());
  });
});
