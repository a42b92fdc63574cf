import { FilePlus, FileText, Upload, X } from "lucide-react";
import { useEffect, useId, useMemo, useRef, useState } from "react";
import { Button } from "../components";
import { errorText } from "../feedback/error-text";
import type { AttachmentsEditorProps } from "../items/item-extensions";
import type { DecryptedItem } from "../vault/engine-api";
import { useCall } from "../vault/vault-context";
import { admitFiles, formatSize } from "./attachment-rules";
import { useFiles } from "./files-context";
import { useWindowDrop } from "./use-window-drop";
import "./attachments.css";

type Record = NonNullable<DecryptedItem["details"]["attachments"]>[number];

/**
 * Files to add and remove, held until the editor saves: only then does the item exist (for a
 * new one) and do the changes reach the vault. Files dropped anywhere on the window join too.
 */
export function AttachmentsEditor({ item, onStage }: AttachmentsEditorProps) {
  const files = useFiles();
  const call = useCall();
  const inputRef = useRef<HTMLInputElement>(null);
  const headingId = useId();
  const stored = useMemo(() => item?.details.attachments ?? [], [item]);
  const [removed, setRemoved] = useState<ReadonlySet<string>>(new Set());
  const [added, setAdded] = useState<File[]>([]);
  const [refused, setRefused] = useState<string[]>([]);
  const kept = stored.filter((record) => !removed.has(record.id));

  const stage = (chosen: readonly File[]) => {
    const { accepted, refused: no } = admitFiles(kept.length + added.length, chosen);
    setAdded((current) => [...current, ...accepted]);
    setRefused(no);
  };
  const dragging = useWindowDrop(files !== null, stage);

  useEffect(() => {
    if (files === null || (removed.size === 0 && added.length === 0)) {
      onStage(null);
      return;
    }
    onStage({
      upload: async (saved) => {
        const failed: string[] = [];
        for (const record of removedAfterSave(stored, removed, saved)) {
          try {
            await call(() => files.removeAttachment(saved.id, record.id));
          } catch (e) {
            failed.push(`${record.name}: ${errorText(e)}`);
          }
        }
        for (const file of added) {
          try {
            const bytes = new Uint8Array(await file.arrayBuffer());
            await call(() => files.addAttachment(saved.id, bytes, file.name, file.type));
          } catch (e) {
            failed.push(`${file.name}: ${errorText(e)}`);
          }
        }
        return failed;
      },
    });
  }, [files, call, onStage, stored, removed, added]);

  if (files === null) return null;

  return (
    <section className="attachments attachments-editor" aria-labelledby={headingId}>
      <h3 id={headingId} className="attachments-title attachments-title-editor">
        Attachments
      </h3>
      {(kept.length > 0 || added.length > 0) && (
        <ul className="attachment-list">
          {kept.map((record) => (
            <EditorRow
              key={record.id}
              name={record.name}
              size={record.size}
              onRemove={() => {
                setRemoved((current) => new Set([...current, record.id]));
                setRefused([]);
              }}
            />
          ))}
          {added.map((file, index) => (
            <EditorRow
              key={`new:${String(index)}:${file.name}`}
              name={file.name}
              size={file.size}
              isNew
              onRemove={() => {
                setAdded((current) => current.filter((other) => other !== file));
                setRefused([]);
              }}
            />
          ))}
        </ul>
      )}
      <input
        ref={inputRef}
        type="file"
        multiple
        hidden
        aria-label="Choose files to attach"
        onChange={(event) => {
          stage(Array.from(event.target.files ?? []));
          event.target.value = "";
        }}
      />
      <div className="attachment-add">
        <Button
          size="sm"
          icon={FilePlus}
          onPress={() => {
            inputRef.current?.click();
          }}
        >
          Add file
        </Button>
        <span className="attachment-hint">Or drop files on the window. Up to 25 MB each.</span>
      </div>
      {refused.map((text) => (
        <p key={text} className="field-error" role="alert">
          {text}
        </p>
      ))}
      {dragging && (
        <div className="attachment-drop" aria-hidden="true">
          <Upload size={20} />
          Drop to attach
        </div>
      )}
    </section>
  );
}

function EditorRow({
  name,
  size,
  isNew = false,
  onRemove,
}: {
  name: string;
  size: number;
  isNew?: boolean;
  onRemove: () => void;
}) {
  return (
    <li className="attachment-row">
      <FileText size={20} aria-hidden="true" className="attachment-icon" />
      <span className="attachment-text">
        <span className="attachment-name" title={name}>
          {name}
        </span>
        <span className="attachment-size">
          {isNew ? `${formatSize(size)} · added when you save` : formatSize(size)}
        </span>
      </span>
      <span className="attachment-actions">
        <Button size="sm" variant="quiet" icon={X} iconOnly onPress={onRemove}>
          {`Remove ${name}`}
        </Button>
      </span>
    </li>
  );
}

/**
 * The saved item's records for the ones the user took off. An item moved to another vault
 * got its files sealed again under new ids, in the same order, so position finds them.
 */
export function removedAfterSave(
  before: readonly Record[],
  removed: ReadonlySet<string>,
  saved: DecryptedItem,
): Record[] {
  const after = saved.details.attachments ?? [];
  const sameIds = after.some((record) => removed.has(record.id));
  if (sameIds) return after.filter((record) => removed.has(record.id));
  if (after.length !== before.length) return [];
  return after.filter((_, index) => removed.has(before[index]?.id ?? ""));
}
