/**
 * Places kept for the pieces that join the item screens later: attachments and share
 * links register their panels here, and the screens show them where they belong.
 */
import type { ComponentType } from "react";
import type { DecryptedItem } from "./item-actions";

export interface AttachmentsViewProps {
  item: DecryptedItem;
  readOnly: boolean;
}

export interface StagedAttachments {
  /** uploads what was staged for the saved item; answers the names that failed, with their reasons */
  upload(saved: DecryptedItem): Promise<string[]>;
}

export interface AttachmentsEditorProps {
  item: DecryptedItem | null;
  /** the editor calls the staged uploads after `saveItem` */
  onStage: (staged: StagedAttachments | null) => void;
}

export interface SharePanelProps {
  item: DecryptedItem;
  onClose: () => void;
}

export interface ItemExtensions {
  AttachmentsView?: ComponentType<AttachmentsViewProps>;
  AttachmentsEditor?: ComponentType<AttachmentsEditorProps>;
  SharePanel?: ComponentType<SharePanelProps>;
}

let extensions: ItemExtensions = {};

export function setItemExtensions(next: ItemExtensions): void {
  extensions = { ...extensions, ...next };
}

export function itemExtensions(): ItemExtensions {
  return extensions;
}
