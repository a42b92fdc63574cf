import { useState } from "react";
import { Button, Checkbox, CopyButton, Dialog, Select, TextField } from "../components";
import { errorText } from "../feedback/error-text";
import type { SharePanelProps } from "../items/item-extensions";
import {
  DEFAULT_LIFETIME,
  DEFAULT_VIEWS,
  LIFETIMES,
  type CreatedShareLink,
} from "../vault/engine-api";
import { useVaultState } from "../vault/vault-context";
import { LIFETIME_LABELS, NEEDS_SYNC, VIEW_CHOICES, viewLimitOf } from "./share-texts";
import { ShareLinksList } from "./ShareLinksList";
import { useSharingCall, useSharingLoad } from "./use-sharing";
import "./sharing.css";

const LIFETIME_OPTIONS = LIFETIMES.map((s) => ({
  id: String(s),
  label: LIFETIME_LABELS[s] ?? `${String(s)} s`,
}));

/** "Share…" of the item view: makes a read-only link, shows it once, and lists the item's links. */
export function SharePanel({ item, onClose }: SharePanelProps) {
  const run = useSharingCall();
  const [lifetime, setLifetime] = useState(String(DEFAULT_LIFETIME));
  const [views, setViews] = useState(String(DEFAULT_VIEWS));
  const [includeTotp, setIncludeTotp] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [created, setCreated] = useState<CreatedShareLink | null>(null);
  const links = useSharingLoad((ops) => ops.listShareLinks(item.id), item.id);
  const state = useVaultState();
  const syncing = state === null || state.serverUrl !== null;

  const create = () => {
    setBusy(true);
    setError(null);
    run((ops) =>
      ops.createShareLink(item.id, {
        expiresIn: Number(lifetime),
        maxViews: viewLimitOf(views),
        includeTotp,
      }),
    ).then(
      (link) => {
        setBusy(false);
        setCreated(link);
        links.reload();
      },
      (e: unknown) => {
        setBusy(false);
        setError(errorText(e));
      },
    );
  };

  return (
    <Dialog
      isOpen
      onClose={onClose}
      title={`Share ${item.overview.title}`}
      busy={busy}
      width="md"
      footer={
        created === null ? (
          <>
            <Button variant="secondary" onPress={onClose} isDisabled={busy}>
              Cancel
            </Button>
            <Button
              variant="primary"
              onPress={create}
              busy={busy}
              busyText="Creating link…"
              isDisabled={!syncing}
            >
              Create link
            </Button>
          </>
        ) : (
          <Button variant="primary" onPress={onClose}>
            Done
          </Button>
        )
      }
    >
      {created === null ? (
        <div className="share-form">
          <p className="sharing-lead">
            Anyone with the link can open a read-only copy of this item until it expires or runs out
            of views. The copy is encrypted on this device, and only the link holds its key.
          </p>
          <div className="share-choices">
            <Select
              label="Link expires after"
              options={LIFETIME_OPTIONS}
              value={lifetime}
              onChange={setLifetime}
            />
            <Select
              label="Views allowed"
              options={VIEW_CHOICES}
              value={views}
              onChange={setViews}
            />
          </div>
          <Checkbox isSelected={includeTotp} onChange={setIncludeTotp} isDisabled={busy}>
            Include one-time code setup keys
          </Checkbox>
          <p className="sharing-hint">
            Left out unless you tick this, so the link can’t be used to make sign-in codes.
          </p>
          {(error !== null || !syncing) && (
            <p className="sharing-error" role="alert">
              {error ?? NEEDS_SYNC}
            </p>
          )}
        </div>
      ) : (
        <div className="share-created">
          <p className="sharing-lead">Copy this link now. Obelin can’t show it again.</p>
          <div className="share-link-line">
            <TextField label="Share link" value={created.url} isReadOnly mono />
            <CopyButton value={created.url} label="Link" />
          </div>
        </div>
      )}
      {syncing && (
        <>
          <h3 className="sharing-subhead">Links to this item</h3>
          <ShareLinksList links={links} showTitles={false} emptyText="No links to this item yet." />
        </>
      )}
    </Dialog>
  );
}
