import { Download } from "lucide-react";
import { useId, useState } from "react";
import { saveFile } from "../attachments/save-file";
import { useFiles } from "../attachments/files-context";
import { Button, PasswordField } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import { backupFileName, type ExportProgress } from "../vault/engine-api";
import { useCall } from "../vault/vault-context";
import { ProgressLine } from "./ProgressLine";

export function ExportCard() {
  const files = useFiles();
  const titleId = useId();
  const call = useCall();
  const notify = useNotify();
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<ExportProgress | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  const download = () => {
    if (files === null || busy || password === "") return;
    setBusy(true);
    setFailure(null);
    call(() => files.exportVault(password, setProgress)).then(
      (text) => {
        saveFile(text, backupFileName(files.engine.now()));
        setBusy(false);
        setProgress(null);
        setPassword("");
        notify("Backup downloaded. Keep its password somewhere safe.", "success");
      },
      (e: unknown) => {
        setBusy(false);
        setProgress(null);
        setFailure(errorText(e));
      },
    );
  };

  return (
    <section className="ie-card" aria-labelledby={titleId}>
      <h3 id={titleId} className="ie-card-title">
        Export encrypted backup
      </h3>
      <p className="ie-lead">
        Every item outside the Trash, with its files, sealed with a password you choose here.
      </p>
      <PasswordField
        label="Backup password"
        value={password}
        onChange={setPassword}
        hint="Use at least 8 characters. You need it to import the backup."
        error={failure}
        autoComplete="new-password"
        isDisabled={busy}
        onEnter={download}
      />
      {busy && progress !== null && progress.total > 0 && (
        <ProgressLine
          label="Adding files"
          done={progress.done}
          total={progress.total}
          text={`${String(progress.done)} of ${String(progress.total)} files`}
        />
      )}
      <div className="ie-actions">
        <Button
          variant="primary"
          icon={Download}
          busy={busy}
          busyText="Exporting…"
          isDisabled={files === null || password === ""}
          onPress={download}
        >
          Download backup
        </Button>
      </div>
    </section>
  );
}
