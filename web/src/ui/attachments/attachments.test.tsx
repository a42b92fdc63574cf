// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { listItems, saveItem } from "../../engine/items/item-ops";
import { defaultVault } from "../../engine/items/vault-ops";
import { createAccount } from "../../engine/session/create-account";
import { FileStore } from "../../engine/store/file-store";
import { MemoryStorageArea } from "../../engine/store/persistent-area";
import { fastKeyOps } from "../../engine/testing/fast-kdf";
import { createEngineWithFiles, type EngineWithFiles } from "../../engine/wiring/files-and-imports";
import { NoticesProvider } from "../feedback/notices";
import { ItemEditor } from "../items/ItemEditor";
import { ItemView } from "../items/ItemView";
import { VaultProvider } from "../vault/vault-context";
import { admitFiles, formatSize } from "./attachment-rules";
import { registerFiles } from "./register";

const MIB = 1024 * 1024;

describe("attachment rules", () => {
  it.each([
    [0, "0 bytes"],
    [1, "1 byte"],
    [1023, "1023 bytes"],
    [1024, "1 KB"],
    [1536, "1.5 KB"],
    [200 * 1024, "200 KB"],
    [25 * MIB, "25 MB"],
  ])("shows %i bytes as %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it("takes a file of exactly 25 MiB, refuses one byte more by its cleaned name, and stops at 50", () => {
    const exact = { name: "exact.bin", size: 26214400 };
    const over = { name: "a/b.bin", size: 26214401 };
    expect(admitFiles(0, [exact, over])).toEqual({
      accepted: [exact],
      refused: ['"a_b.bin" is too big. Attachments can be up to 25 MB.'],
    });
    const three = ["1", "2", "3"].map((name) => ({ name, size: 1 }));
    expect(admitFiles(48, three)).toEqual({
      accepted: three.slice(0, 2),
      refused: ["An item can have up to 50 attachments"],
    });
  });
});

let files: EngineWithFiles;
let itemId: string;

beforeEach(async () => {
  files = createEngineWithFiles({
    storage: new MemoryStorageArea(),
    files: new FileStore(new IDBFactory()),
    keyOps: fastKeyOps,
  });
  registerFiles(files);
  await createAccount(files.engine, {
    serverUrl: null,
    email: "ann@example.com",
    password: "correct horse battery staple",
  });
  const vault = await defaultVault(files.engine);
  const saved = await saveItem(files.engine, {
    vaultId: vault?.id ?? "",
    overview: { category: "login", title: "Bank" },
    details: { fields: {} },
  });
  itemId = saved.id;
});

afterEach(() => {
  cleanup();
});

function mount(ui: React.ReactNode) {
  return render(
    <NoticesProvider>
      <VaultProvider engine={files.engine}>{ui}</VaultProvider>
    </NoticesProvider>,
  );
}

async function attachments() {
  const [item] = await listItems(files.engine);
  return item?.details.attachments ?? [];
}

describe("attachments in the editor", () => {
  it("adds chosen and dropped files on save, and refuses an oversized one before saving", async () => {
    const done = vi.fn();
    mount(<ItemEditor itemId={itemId} category="login" vaultId={null} onDone={done} />);
    const chooser = await screen.findByLabelText("Choose files to attach");
    fireEvent.change(chooser, {
      target: {
        files: [new File([new Uint8Array([1, 2, 3])], "notes.txt", { type: "text/plain" })],
      },
    });
    const drop = new Event("drop", { bubbles: true, cancelable: true });
    const dropped = new File(["dropped"], "scan.pdf", { type: "application/pdf" });
    Object.defineProperty(drop, "dataTransfer", { value: { types: ["Files"], files: [dropped] } });
    window.dispatchEvent(drop);
    expect(await screen.findByText("scan.pdf")).toBeTruthy();
    // Nothing reaches the vault before Save.
    expect(await attachments()).toHaveLength(0);

    // Only the name and size are read before saving, so a stand-in spares 25 MB of memory.
    const big = { name: "huge.iso", size: 26214401 };
    const tooBig = new Event("drop", { bubbles: true, cancelable: true });
    Object.defineProperty(tooBig, "dataTransfer", { value: { types: ["Files"], files: [big] } });
    window.dispatchEvent(tooBig);
    const refusal = await screen.findByText(
      '"huge.iso" is too big. Attachments can be up to 25 MB.',
    );
    expect(refusal.getAttribute("role")).toBe("alert");

    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    // Sealing and saving take a while on a busy machine.
    await waitFor(
      () => {
        expect(done).toHaveBeenCalledWith(itemId);
      },
      { timeout: 10000 },
    );
    const stored = await attachments();
    expect(stored.map((a) => [a.name, a.size, a.mime])).toEqual([
      ["notes.txt", 3, "text/plain"],
      ["scan.pdf", 7, "application/pdf"],
    ]);
    expect(Array.from(await files.getAttachment(itemId, stored[0]?.id ?? ""))).toEqual([1, 2, 3]);
  });

  it("removes a file only when the item is saved", async () => {
    await files.addAttachment(itemId, new Uint8Array([9]), "old.txt", "text/plain");
    const done = vi.fn();
    mount(<ItemEditor itemId={itemId} category="login" vaultId={null} onDone={done} />);
    fireEvent.click(await screen.findByRole("button", { name: "Remove old.txt" }));
    expect(screen.queryByText("old.txt")).toBeNull();
    expect(await attachments()).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(
      () => {
        expect(done).toHaveBeenCalled();
      },
      { timeout: 10000 },
    );
    expect(await attachments()).toHaveLength(0);
  });
});

describe("attachments in the item view", () => {
  it("lists name and size, saves under the cleaned name as a download, and removes after asking", async () => {
    await files.addAttachment(itemId, new Uint8Array(2048), "report.pdf", "application/pdf");
    const created: Blob[] = [];
    const createUrl = vi.fn((blob: Blob) => {
      created.push(blob);
      return "blob:test";
    });
    Object.assign(URL, { createObjectURL: createUrl, revokeObjectURL: vi.fn() });
    const clicked: HTMLAnchorElement[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicked.push(this);
    });
    mount(<ItemView itemId={itemId} onEdit={vi.fn()} onClose={vi.fn()} />);
    expect(await screen.findByText("report.pdf")).toBeTruthy();
    expect(screen.getByText("2 KB")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Save report.pdf" }));
    await waitFor(
      () => {
        expect(clicked).toHaveLength(1);
      },
      { timeout: 10000 },
    );
    expect(clicked[0]?.download).toBe("report.pdf");
    // Never handed over as something the web view could show or run.
    expect(created[0]?.type).toBe("application/octet-stream");
    expect(created[0]?.size).toBe(2048);
    click.mockRestore();

    fireEvent.click(screen.getByRole("button", { name: "Remove report.pdf" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(await attachments()).toHaveLength(1);
    fireEvent.click(within(dialog).getByRole("button", { name: "Remove file" }));
    await waitFor(
      async () => {
        expect(await attachments()).toHaveLength(0);
      },
      { timeout: 10000 },
    );
  });
});
