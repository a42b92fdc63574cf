import {
  Archive,
  ArchiveRestore,
  ArrowRightLeft,
  ExternalLink,
  Pencil,
  RotateCcw,
  Share2,
  Star,
  Trash2,
} from "lucide-react";
import { createElement, useState } from "react";
import { Button } from "../components";
import { useNotify } from "../feedback/notices";
import { categoryIcon } from "../frame/category-icons";
import { relativeTime } from "../frame/relative-time";
import { useNow } from "../frame/use-now";
import { draftWithOverview } from "./editor-form";
import { failureText, type DecryptedItem } from "./item-actions";
import { itemExtensions } from "./item-extensions";
import "../sharing/register-share-panel";
import {
  headerSubtitle,
  itemActionsFor,
  itemNotices,
  lastEditedText,
  passkeyText,
  valueRows,
  viewContext,
  websiteRows,
  type ItemAction,
} from "./item-view-model";
import { ItemGone, ItemLoading } from "./ItemStates";
import { PasswordHistory } from "./PasswordHistory";
import { useItem, useItemActions } from "./use-item";
import { ValueRow } from "./ValueRow";
import "./items.css";

export interface ItemViewProps {
  itemId: string;
  onEdit: () => void;
  onClose: () => void;
}

export function ItemView({ itemId, onEdit, onClose }: ItemViewProps) {
  const { loading, item, vaults } = useItem(itemId);
  if (item === null) return loading ? <ItemLoading /> : <ItemGone />;
  return (
    <ItemDetails key={item.id} item={item} vaults={vaults} onEdit={onEdit} onClose={onClose} />
  );
}

interface DetailsProps {
  item: DecryptedItem;
  vaults: Parameters<typeof viewContext>[1];
  onEdit: () => void;
  onClose: () => void;
}

function ItemDetails({ item, vaults, onEdit, onClose }: DetailsProps) {
  const context = viewContext(item, vaults);
  const actions = itemActionsFor(item, context);
  const notices = itemNotices(item, context);
  const rows = valueRows(item);
  const websites = websiteRows(item);
  const tags = item.overview.tags ?? [];
  const history = item.details.passwordHistory ?? [];
  const { AttachmentsView, SharePanel } = itemExtensions();
  const [sharing, setSharing] = useState(false);
  const now = useNow();

  return (
    <article className="item-view" aria-labelledby="item-view-title">
      <header className="iv-head">
        <span className="iv-head-icon" aria-hidden="true">
          {createElement(categoryIcon(item.overview.category), { size: 20 })}
        </span>
        <div className="iv-head-text">
          <h2 id="item-view-title" className="iv-title">
            {item.overview.title}
            {item.overview.favorite === true && (
              <Star size={16} className="iv-title-star" aria-label="Favorite" />
            )}
          </h2>
          <p className="iv-subtitle">{headerSubtitle(item, context)}</p>
        </div>
      </header>

      {actions.length > 0 && (
        <ActionBar
          item={item}
          actions={actions}
          canShare={SharePanel !== undefined}
          onShare={() => {
            setSharing(true);
          }}
          onEdit={onEdit}
          onClose={onClose}
        />
      )}

      {notices.map((text) => (
        <p key={text} className="iv-banner" role="note">
          {text}
        </p>
      ))}

      {item.overview.category === "passkey" && (
        <p className="iv-passkey">{passkeyText(textOf(item.details.fields.rpId))}</p>
      )}

      {rows.length > 0 && (
        <div className="iv-rows">
          {rows.map((row) => (
            <ValueRow key={row.id} row={row} />
          ))}
        </div>
      )}

      {websites.length > 0 && (
        <div className="iv-rows">
          {websites.map((site, index) => (
            <div key={`${index}:${site.address}`} className="iv-row">
              <span className="iv-row-label">Website</span>
              <span className="iv-row-value iv-row-host" title={site.address}>
                {site.host}
              </span>
              <span className="iv-row-actions">
                {site.openUrl !== null && (
                  // The desktop program hands links that leave the window to the system browser.
                  <a
                    className="iv-link"
                    href={site.openUrl}
                    target="_blank"
                    rel="noopener noreferrer"
                  >
                    <ExternalLink size={16} aria-hidden="true" />
                    Open website
                  </a>
                )}
              </span>
            </div>
          ))}
        </div>
      )}

      {tags.length > 0 && (
        <ul className="iv-tags" aria-label="Tags">
          {tags.map((tag) => (
            <li key={tag} className="iv-tag">
              {tag}
            </li>
          ))}
        </ul>
      )}

      {AttachmentsView !== undefined && <AttachmentsView item={item} readOnly={context.viewOnly} />}

      {history.length > 0 && <PasswordHistory entries={history} />}

      <p className="iv-footnote">
        {lastEditedText(relativeTime(item.updatedAt, now), item.pending)}
      </p>

      {sharing && SharePanel !== undefined && (
        <SharePanel
          item={item}
          onClose={() => {
            setSharing(false);
          }}
        />
      )}
    </article>
  );
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

interface ActionBarProps {
  item: DecryptedItem;
  actions: ItemAction[];
  canShare: boolean;
  onShare: () => void;
  onEdit: () => void;
  onClose: () => void;
}

function ActionBar({ item, actions, canShare, onShare, onEdit, onClose }: ActionBarProps) {
  const notify = useNotify();
  const change = useItemActions();
  const [busy, setBusy] = useState<ItemAction | null>(null);
  const title = item.overview.title;
  const favorite = item.overview.favorite === true;
  const archived = item.overview.archived === true;

  const run = async (action: ItemAction, work: () => Promise<void>) => {
    setBusy(action);
    try {
      await work();
    } catch (e) {
      notify(failureText(e), "danger");
    } finally {
      setBusy(null);
    }
  };

  const press: Record<ItemAction, () => Promise<void>> = {
    restore: async () => {
      await change.restore(item.id);
      notify("Restored", "success");
    },
    favorite: async () => {
      await change.save(draftWithOverview(item, (o) => ({ ...o, favorite: !favorite })));
      notify(favorite ? "Removed from favorites" : "Added to favorites", "success");
    },
    share: () => {
      onShare();
      return Promise.resolve();
    },
    edit: () => {
      onEdit();
      return Promise.resolve();
    },
    archive: async () => {
      await change.save(draftWithOverview(item, (o) => withArchived(o, !archived)));
      if (archived) {
        notify(title + " is back in your vault", "success");
      } else {
        notify("Archived " + title, "success");
        onClose();
      }
    },
    trash: async () => {
      await change.trash(item.id);
      notify("Moved to Trash", "success");
      onClose();
    },
    convert: async () => {
      await change.save(draftWithOverview(item, (o) => ({ ...o, category: "login" })));
      notify("Converted to a login. Add a username and website.", "success");
      onEdit();
    },
  };

  const button = (action: ItemAction) => {
    const spec = ACTION_LOOK[action](favorite, archived);
    if (action === "share" && !canShare) return null;
    return (
      <Button
        key={action}
        variant={spec.variant}
        icon={spec.icon}
        size="sm"
        busy={busy === action}
        isDisabled={busy !== null && busy !== action}
        aria-pressed={action === "favorite" ? favorite : undefined}
        onPress={() => {
          void run(action, press[action]);
        }}
      >
        {spec.text}
      </Button>
    );
  };

  return (
    <div className="iv-actions" role="toolbar" aria-label="Item actions">
      {actions.map(button)}
    </div>
  );
}

function withArchived(
  overview: DecryptedItem["overview"],
  archived: boolean,
): DecryptedItem["overview"] {
  const next = { ...overview };
  delete next.archived;
  return archived ? { ...next, archived: true } : next;
}

type Look = {
  text: string;
  icon: typeof Star;
  variant: "primary" | "secondary" | "quiet" | "danger";
};

const ACTION_LOOK: Record<ItemAction, (favorite: boolean, archived: boolean) => Look> = {
  restore: () => ({ text: "Restore", icon: RotateCcw, variant: "primary" }),
  edit: () => ({ text: "Edit", icon: Pencil, variant: "primary" }),
  favorite: (favorite) => ({
    text: favorite ? "Remove from favorites" : "Add to favorites",
    icon: Star,
    variant: "secondary",
  }),
  share: () => ({ text: "Share…", icon: Share2, variant: "secondary" }),
  archive: (_f, archived) => ({
    text: archived ? "Unarchive" : "Archive",
    icon: archived ? ArchiveRestore : Archive,
    variant: "secondary",
  }),
  trash: () => ({ text: "Move to Trash", icon: Trash2, variant: "secondary" }),
  convert: () => ({ text: "Convert to login", icon: ArrowRightLeft, variant: "secondary" }),
};
