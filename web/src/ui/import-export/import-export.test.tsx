// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { listItems } from "../../engine/items/item-ops";
import { createAccount } from "../../engine/session/create-account";
import { FileStore } from "../../engine/store/file-store";
import { MemoryStorageArea } from "../../engine/store/persistent-area";
import { fastKeyOps } from "../../engine/testing/fast-kdf";
import { createEngineWithFiles, type EngineWithFiles } from "../../engine/wiring/files-and-imports";
import { registerFiles } from "../attachments/register";
import { NoticesProvider } from "../feedback/notices";
import { VaultProvider } from "../vault/vault-context";
import { ImportExportPanel } from "./ImportExportPanel";
import { importKind, summaryView } from "./import-texts";
import { OpenTrashProvider } from "./open-trash";

describe("import texts", () => {
  it("sums up what came in, what was there and what was refused", () => {
    expect(
      summaryView({
        imported: 1200,
        skipped: 1,
        refused: [{ title: "", reason: "Too long" }],
        cancelled: true,
      }),
    ).toEqual({
      title: "Import stopped",
      lines: [
        "Imported 1,200 items.",
        "Skipped 1 item already in your vault.",
        "Couldn't import 1 item:",
        "Items imported before you stopped stay in your vault.",
      ],
      refused: ["Untitled: Too long"],
    });
  });

  it.each([
    ["export.1pux", null, "onepux"],
    ["backup.json", '{\n  "format": "obelin-export",\n  "version": 1', "backup"],
    ["other.json", '{"format":"something"}', "text"],
    ["chrome.csv", "name,url,username,password,note\n", "text"],
  ])("reads %s as %s", (name, text, kind) => {
    expect(importKind(name, text)).toBe(kind);
  });
});

let files: EngineWithFiles;

beforeEach(async () => {
  files = createEngineWithFiles({
    storage: new MemoryStorageArea(),
    files: new FileStore(new IDBFactory()),
    keyOps: fastKeyOps,
    backupIterations: 1000,
  });
  registerFiles(files);
  await createAccount(files.engine, {
    serverUrl: null,
    email: "ann@example.com",
    password: "correct horse battery staple",
  });
});

afterEach(() => {
  cleanup();
});

function mount(focus: boolean, openTrash = vi.fn()) {
  return render(
    <NoticesProvider>
      <VaultProvider engine={files.engine}>
        <OpenTrashProvider open={openTrash}>
          <ImportExportPanel focus={focus} />
        </OpenTrashProvider>
      </VaultProvider>
    </NoticesProvider>,
  );
}

const card = (name: string) => within(screen.getByRole("region", { name }));

function choose(file: File) {
  fireEvent.change(screen.getByLabelText("File"), { target: { files: [file] } });
}

describe("import & export section", () => {
  it("focuses its file field when opened for an import", async () => {
    mount(true);
    await waitFor(() => {
      expect(document.activeElement).toBe(screen.getByLabelText("File"));
    });
  });

  it("imports a CSV into the chosen vault and sums it up; a broken file changes nothing", async () => {
    mount(false);
    const csv = 'name,url,username,password,note\nMail,https://mail.example,ann,"p,w",\n';
    choose(new File([csv], "Chrome Passwords.csv", { type: "text/csv" }));
    expect(card("Import from a file").queryByLabelText("Backup password")).toBeNull();
    const importButton = await screen.findByRole("button", { name: "Import" });
    await waitFor(() => {
      expect(importButton.hasAttribute("disabled")).toBe(false);
    });
    fireEvent.click(importButton);
    expect(await screen.findByText("Imported 1 item.", {}, { timeout: 10000 })).toBeTruthy();
    const [item] = await listItems(files.engine);
    expect(item?.details.fields).toMatchObject({ username: "ann", password: "p,w" });

    choose(new File(["title,notes\nA,b\n"], "broken.csv"));
    await waitFor(() => {
      expect(importButton.hasAttribute("disabled")).toBe(false);
    });
    fireEvent.click(importButton);
    expect(await screen.findByText("Couldn't find username or password columns")).toBeTruthy();
    expect(await listItems(files.engine)).toHaveLength(1);
  });

  it("asks a backup's password, refuses a wrong one, and opens the Trash", async () => {
    const openTrash = vi.fn();
    mount(false, openTrash);
    const backup = await files.exportVault("backup password");
    choose(new File([backup], "obelin-backup-2026-12-14.json"));
    const password = await card("Import from a file").findByLabelText("Backup password");
    fireEvent.change(password, { target: { value: "wrong password" } });
    fireEvent.click(screen.getByRole("button", { name: "Import" }));
    expect(await screen.findByText("Wrong export password", {}, { timeout: 10000 })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Open Trash" }));
    expect(openTrash).toHaveBeenCalled();
  });

  it("refuses a too-short backup password with the engine's text", async () => {
    mount(false);
    const password = card("Export encrypted backup").getByLabelText("Backup password");
    fireEvent.change(password, { target: { value: "short" } });
    fireEvent.click(screen.getByRole("button", { name: "Download backup" }));
    expect(
      await screen.findByText("Use at least 8 characters for the export password"),
    ).toBeTruthy();
  });
});
