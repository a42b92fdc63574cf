import { Download, FileText, Trash2 } from "lucide-react";
import { useState } from "react";
import { Button, ConfirmDialog } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import type { AttachmentsViewProps } from "../items/item-extensions";
import { useCall } from "../vault/vault-context";
import { formatSize } from "./attachment-rules";
import { useFiles } from "./files-context";
import { saveFile } from "./save-file";
import "./attachments.css";

type Record = NonNullable<AttachmentsViewProps["item"]["details"]["attachments"]>[number];

/** The item's files: each saved on request (never opened here), removed after asking. */
export function AttachmentsView({ item, readOnly }: AttachmentsViewProps) {
  const files = useFiles();
  const call = useCall();
  const notify = useNotify();
  const [saving, setSaving] = useState<string | null>(null);
  const [removing, setRemoving] = useState<Record | null>(null);
  const [busy, setBusy] = useState(false);
  const list = item.details.attachments ?? [];
  if (files === null || list.length === 0) return null;

  const save = (record: Record) => {
    setSaving(record.id);
    call(() => files.getAttachment(item.id, record.id)).then(
      (bytes) => {
        setSaving(null);
        saveFile(bytes, record.name);
      },
      (e: unknown) => {
        setSaving(null);
        notify(errorText(e), "danger");
      },
    );
  };

  const remove = (record: Record) => {
    setBusy(true);
    call(() => files.removeAttachment(item.id, record.id)).then(
      () => {
        setBusy(false);
        setRemoving(null);
        notify(`Removed ${record.name}`, "success");
      },
      (e: unknown) => {
        setBusy(false);
        setRemoving(null);
        notify(errorText(e), "danger");
      },
    );
  };

  return (
    <section className="attachments" aria-labelledby="attachments-title">
      <h3 id="attachments-title" className="attachments-title">
        Attachments
      </h3>
      <ul className="attachment-list">
        {list.map((record) => (
          <li key={record.id} className="attachment-row">
            <FileText size={20} aria-hidden="true" className="attachment-icon" />
            <span className="attachment-text">
              <span className="attachment-name" title={record.name}>
                {record.name}
              </span>
              <span className="attachment-size">{formatSize(record.size)}</span>
            </span>
            <span className="attachment-actions">
              <Button
                size="sm"
                icon={Download}
                aria-label={`Save ${record.name}`}
                busy={saving === record.id}
                busyText="Saving…"
                isDisabled={saving !== null && saving !== record.id}
                onPress={() => {
                  save(record);
                }}
              >
                Save
              </Button>
              {!readOnly && (
                <Button
                  size="sm"
                  variant="quiet"
                  icon={Trash2}
                  iconOnly
                  onPress={() => {
                    setRemoving(record);
                  }}
                >
                  {`Remove ${record.name}`}
                </Button>
              )}
            </span>
          </li>
        ))}
      </ul>
      <ConfirmDialog
        isOpen={removing !== null}
        title={`Remove ${removing?.name ?? "file"}?`}
        message="The file is deleted from this item on all your devices."
        confirmLabel="Remove file"
        busyText="Removing…"
        danger
        busy={busy}
        onConfirm={() => {
          if (removing !== null) remove(removing);
        }}
        onCancel={() => {
          setRemoving(null);
        }}
      />
    </section>
  );
}
