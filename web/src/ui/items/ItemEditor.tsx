import { Lock, RefreshCw } from "lucide-react";
import { useId, useRef, useState, type SyntheticEvent } from "react";
import { Button, EmptyState, Select, Switch, TextField } from "../components";
import { useNotify } from "../feedback/notices";
import { CustomFieldsEditor } from "./CustomFieldsEditor";
import {
  draftFromForm,
  formFromItem,
  isViewOnly,
  newItemForm,
  showsVaultChoice,
  validateForm,
  vaultChoiceLabel,
  writableVaults,
  type EditorForm,
  type FormErrors,
} from "./editor-form";
import { categoryFields, creatableCategories, hasWebsites } from "./field-catalog";
import { FieldInput } from "./FieldInput";
import {
  DEFAULT_RANDOM,
  failureText,
  generateApiKey,
  generatePassword,
  type DecryptedItem,
  type VaultSummary,
} from "./item-actions";
import { itemExtensions, type StagedAttachments } from "./item-extensions";
import { viewOnlyEditText } from "./item-view-model";
import { ItemGone, ItemLoading } from "./ItemStates";
import { SshKeyGenerator } from "./SshKeyGenerator";
import { useItem, useItemActions } from "./use-item";
import { WebsitesEditor } from "./WebsitesEditor";
import "./items.css";

export interface ItemEditorProps {
  /** null for a new item */
  itemId: string | null;
  /** the category a new item starts with */
  category: string;
  /** the vault a new item starts in, when it can be written to */
  vaultId: string | null;
  onDone: (savedId: string | null) => void;
}

export function ItemEditor({ itemId, category, vaultId, onDone }: ItemEditorProps) {
  const { loading, item, vaults } = useItem(itemId);
  if (loading) return <ItemLoading />;
  if (itemId !== null && item === null) return <ItemGone />;
  if (item !== null && isViewOnly(item.vaultId, vaults)) {
    const name = vaults.find((vault) => vault.id === item.vaultId)?.name ?? "Vault";
    return (
      <section className="item-editor item-view-empty">
        <EmptyState
          icon={Lock}
          title={item.overview.title}
          actions={
            <Button
              variant="primary"
              onPress={() => {
                onDone(item.id);
              }}
            >
              View item
            </Button>
          }
        >
          {viewOnlyEditText(name)}
        </EmptyState>
      </section>
    );
  }
  return (
    <EditorBody
      key={itemId ?? "new"}
      item={item}
      vaults={vaults}
      category={category}
      vaultId={vaultId}
      onDone={onDone}
    />
  );
}

interface BodyProps {
  item: DecryptedItem | null;
  vaults: readonly VaultSummary[];
  category: string;
  vaultId: string | null;
  onDone: (savedId: string | null) => void;
}

function EditorBody({ item, vaults, category, vaultId, onDone }: BodyProps) {
  const notify = useNotify();
  const actions = useItemActions();
  const [form, setForm] = useState<EditorForm>(() =>
    item === null ? newItemForm(vaults, category || undefined, vaultId) : formFromItem(item),
  );
  const [errors, setErrors] = useState<FormErrors>({});
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const staged = useRef<StagedAttachments | null>(null);
  const titleRef = useRef<HTMLInputElement>(null);
  const headingId = useId();
  const { AttachmentsEditor } = itemExtensions();

  const update = (change: Partial<EditorForm>) => {
    setForm((current) => ({ ...current, ...change }));
  };
  const setField = (key: string, value: string) => {
    setForm((current) => ({ ...current, fields: { ...current.fields, [key]: value } }));
  };

  const save = async (event?: SyntheticEvent) => {
    event?.preventDefault();
    if (busy) return;
    const found = validateForm(form, vaults);
    setErrors(found);
    if (found.title !== undefined) titleRef.current?.focus();
    if (Object.keys(found).length > 0) return;
    setBusy(true);
    setFailure(null);
    try {
      const saved = await actions.save(draftFromForm(form, item));
      const failed = staged.current === null ? [] : await staged.current.upload(saved);
      if (failed.length > 0) notify("Couldn't attach " + failed.join("; "), "danger");
      else notify(item === null ? "Added to your vault" : "Saved", "success");
      onDone(saved.id);
    } catch (e) {
      setFailure(failureText(e));
      setBusy(false);
    }
  };

  const fields = categoryFields(form.category).filter(
    (field) => !field.readOnly || (form.fields[field.key] ?? "") !== "",
  );
  const writable = writableVaults(vaults);

  return (
    <form
      className="item-editor"
      aria-labelledby={headingId}
      noValidate
      onSubmit={(event) => {
        void save(event);
      }}
      onKeyDown={(event) => {
        if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") {
          event.preventDefault();
          void save();
        }
      }}
    >
      <header className="editor-head">
        <h2 id={headingId}>{item === null ? "New item" : "Edit " + item.overview.title}</h2>
      </header>

      <div className="editor-body">
        {item === null && (
          <Select
            label="Type"
            value={form.category}
            options={creatableCategories().map((entry) => ({
              id: entry.category,
              label: entry.label,
            }))}
            onChange={(value) => {
              update({ category: value });
            }}
          />
        )}

        <TextField
          label="Title"
          value={form.title}
          onChange={(title) => {
            update({ title });
          }}
          error={errors.title}
          isRequired
          autoFocus
          inputRef={titleRef}
        />

        {showsVaultChoice(vaults) && (
          <Select
            label="Vault"
            value={form.vaultId}
            options={writable.map((vault) => ({ id: vault.id, label: vaultChoiceLabel(vault) }))}
            onChange={(value) => {
              update({ vaultId: value });
            }}
          />
        )}
        {errors.vault !== undefined && (
          <p className="field-error" role="alert">
            {errors.vault}
          </p>
        )}

        {form.category === "sshKey" && (
          <SshKeyGenerator
            hasKey={(form.fields.privateKey ?? "") !== ""}
            comment={form.fields.comment ?? ""}
            onKey={(key) => {
              setForm((current) => ({
                ...current,
                fields: {
                  ...current.fields,
                  privateKey: key.privateKey,
                  publicKey: key.publicKey,
                  fingerprint: key.fingerprint,
                  keyType: key.keyType,
                },
              }));
            }}
          />
        )}

        {fields.map((field) => (
          <div key={field.key} className="editor-field">
            <FieldInput
              field={field}
              value={form.fields[field.key] ?? ""}
              onChange={(value) => {
                setField(field.key, value);
              }}
              strength={field.key === "password"}
            />
            {field.key === "password" && !field.readOnly && (
              <Button
                variant="quiet"
                size="sm"
                icon={RefreshCw}
                className="editor-generate"
                onPress={() => {
                  setField("password", generatePassword(DEFAULT_RANDOM));
                }}
              >
                Generate password
              </Button>
            )}
            {field.key === "credential" && form.category === "api" && (
              <Button
                variant="quiet"
                size="sm"
                icon={RefreshCw}
                className="editor-generate"
                onPress={() => {
                  setField("credential", generateApiKey());
                }}
              >
                Generate a new key
              </Button>
            )}
          </div>
        ))}

        {hasWebsites(form.category) && (
          <WebsitesEditor
            websites={form.websites}
            onChange={(websites) => {
              update({ websites });
            }}
          />
        )}

        <CustomFieldsEditor
          fields={form.custom}
          onChange={(custom) => {
            update({ custom });
          }}
        />

        {AttachmentsEditor !== undefined && (
          <AttachmentsEditor
            item={item}
            onStage={(next) => {
              staged.current = next;
            }}
          />
        )}

        <TextField
          label="Tags"
          value={form.tags}
          onChange={(tags) => {
            update({ tags });
          }}
          hint="Separate with commas"
        />

        <Switch
          isSelected={form.favorite}
          onChange={(favorite) => {
            update({ favorite });
          }}
        >
          Favorite
        </Switch>

        {failure !== null && (
          <p className="editor-failure" role="alert">
            {failure}
          </p>
        )}
      </div>

      <footer className="editor-foot">
        <Button
          variant="secondary"
          onPress={() => {
            onDone(null);
          }}
          isDisabled={busy}
        >
          Cancel
        </Button>
        <Button variant="primary" type="submit" busy={busy} busyText="Saving…">
          Save
        </Button>
      </footer>
    </form>
  );
}
