import { Upload } from "lucide-react";
import { useEffect, useId, useRef, useState, type Ref } from "react";
import { useFiles } from "../attachments/files-context";
import { Button, PasswordField, Select } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import { startingVault, vaultChoiceLabel, writableVaults } from "../items/editor-form";
import {
  IMPORT_TOO_BIG,
  MAX_IMPORT_BYTES,
  PUX_ARCHIVE_TOO_BIG,
  read1pux,
  type ImportProgress,
  type ImportSummary,
} from "../vault/engine-api";
import { useCall, useVaultData } from "../vault/vault-context";
import { importKind, progressText, summaryView, type ImportKind } from "./import-texts";
import { ImportSummaryCard } from "./ImportSummaryCard";
import { ProgressLine } from "./ProgressLine";

interface Chosen {
  file: File;
  kind: ImportKind;
  /** the file's text, read once when it was chosen; null for a 1Password archive */
  text: string | null;
}

type Stage =
  { name: "idle" } | { name: "reading" } | { name: "importing"; progress: ImportProgress };

export function ImportCard({ fileRef }: { fileRef: Ref<HTMLInputElement> }) {
  const files = useFiles();
  const call = useCall();
  const notify = useNotify();
  const { vaults } = useVaultData();
  const fileId = useId();
  const titleId = useId();
  const hintId = useId();
  const writable = writableVaults(vaults);
  const [chosen, setChosen] = useState<Chosen | null>(null);
  const [password, setPassword] = useState("");
  const [vaultId, setVaultId] = useState("");
  const [stage, setStage] = useState<Stage>({ name: "idle" });
  const [failure, setFailure] = useState<string | null>(null);
  const [summary, setSummary] = useState<ImportSummary | null>(null);
  const abort = useRef<AbortController | null>(null);
  const target = writable.some((v) => v.id === vaultId) ? vaultId : startingVault(vaults);

  // Leaving settings doesn't stop an import; its outcome then arrives as a notice instead.
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  const choose = async (file: File | undefined) => {
    setFailure(null);
    setSummary(null);
    setPassword("");
    if (file === undefined) {
      setChosen(null);
      return;
    }
    const onepux = importKind(file.name, null) === "onepux";
    if (file.size > MAX_IMPORT_BYTES) {
      setChosen(null);
      setFailure(onepux ? PUX_ARCHIVE_TOO_BIG : IMPORT_TOO_BIG);
      return;
    }
    try {
      const text = onepux ? null : await file.text();
      setChosen({ file, kind: importKind(file.name, text), text });
    } catch (e) {
      setChosen(null);
      setFailure(errorText(e));
    }
  };

  const run = async () => {
    if (files === null || chosen === null || stage.name !== "idle") return;
    setFailure(null);
    setSummary(null);
    const controller = new AbortController();
    abort.current = controller;
    try {
      let text = chosen.text;
      if (text === null) {
        setStage({ name: "reading" });
        const bytes = new Uint8Array(await chosen.file.arrayBuffer());
        text = (await read1pux(bytes)).text;
      }
      const input = text;
      setStage({ name: "importing", progress: { done: 0, total: 0 } });
      const result = await call(() =>
        files.importData(input, {
          ...(target === "" ? {} : { vaultId: target }),
          ...(chosen.kind === "backup" ? { password } : {}),
          signal: controller.signal,
          onProgress: (progress) => {
            setStage({ name: "importing", progress });
          },
        }),
      );
      setSummary(result);
      if (!shown.current) notify(summaryView(result).lines.join(" ").replace(/:$/, "."), "success");
      setChosen(null);
      setPassword("");
    } catch (e) {
      setFailure(errorText(e));
      if (!shown.current) notify(errorText(e), "danger");
    } finally {
      abort.current = null;
      setStage({ name: "idle" });
    }
  };

  const working = stage.name !== "idle";
  const needsPassword = chosen?.kind === "backup";
  return (
    <section className="ie-card" aria-labelledby={titleId}>
      <h3 id={titleId} className="ie-card-title">
        Import from a file
      </h3>
      <p className="ie-lead" id={hintId}>
        An Obelin backup, a CSV export from your browser or another password manager, or a 1Password
        export (.1pux). Items are added; nothing already in your vault is changed.
      </p>
      <div className="ie-file">
        <label htmlFor={fileId} className="ie-file-label">
          File
        </label>
        <input
          ref={fileRef}
          id={fileId}
          key={summary === null ? "file" : "file-done"}
          className="ie-file-input"
          type="file"
          accept=".csv,.json,.1pux,.txt,text/csv,application/json"
          aria-describedby={hintId}
          disabled={working}
          onChange={(event) => {
            void choose(event.target.files?.[0]);
          }}
        />
      </div>
      {needsPassword && (
        <PasswordField
          label="Backup password"
          value={password}
          onChange={setPassword}
          hint="The password chosen when the backup was made."
          autoComplete="off"
          isDisabled={working}
          onEnter={() => {
            void run();
          }}
        />
      )}
      {writable.length > 0 && (
        <Select
          label="Import into"
          value={target}
          options={writable.map((vault) => ({ id: vault.id, label: vaultChoiceLabel(vault) }))}
          onChange={setVaultId}
        />
      )}
      {failure !== null && (
        <p className="field-error" role="alert">
          {failure}
        </p>
      )}
      {stage.name === "reading" && (
        <p className="ie-status" role="status">
          Reading the 1Password export…
        </p>
      )}
      {stage.name === "importing" && (
        <ProgressLine
          label="Importing"
          done={stage.progress.done}
          total={stage.progress.total}
          text={stage.progress.total > 0 ? progressText(stage.progress) : "Checking the file…"}
          action={
            <Button
              size="sm"
              variant="secondary"
              onPress={() => {
                abort.current?.abort();
              }}
            >
              Cancel import
            </Button>
          }
        />
      )}
      <div className="ie-actions">
        <Button
          variant="primary"
          icon={Upload}
          busy={working}
          busyText="Importing…"
          isDisabled={files === null || chosen === null || (needsPassword && password === "")}
          onPress={() => {
            void run();
          }}
        >
          Import
        </Button>
      </div>
      {summary !== null && <ImportSummaryCard summary={summary} />}
    </section>
  );
}
