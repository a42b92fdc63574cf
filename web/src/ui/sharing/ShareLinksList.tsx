import { Link2 } from "lucide-react";
import { useState } from "react";
import { Button } from "../components";
import { errorText } from "../feedback/error-text";
import { useNotify } from "../feedback/notices";
import { useNow } from "../frame/use-now";
import { revokedText, shareUseText, type ShareLinkView } from "../vault/engine-api";
import { expiryText } from "./share-texts";
import type { Loaded } from "./use-sharing";
import { useSharingCall } from "./use-sharing";

export interface ShareLinksListProps {
  links: Loaded<ShareLinkView[]>;
  /** the links of one item leave out its title */
  showTitles: boolean;
  emptyText: string;
}

/** Share links with their use and expiry, each revocable. */
export function ShareLinksList({ links, showTitles, emptyText }: ShareLinksListProps) {
  const run = useSharingCall();
  const notify = useNotify();
  const [revoking, setRevoking] = useState<string | null>(null);
  const now = useNow();

  const revoke = (link: ShareLinkView) => {
    setRevoking(link.id);
    run((ops) => ops.revokeShareLink(link.id)).then(
      () => {
        setRevoking(null);
        notify(revokedText(link.active), "success");
        links.reload();
      },
      (e: unknown) => {
        setRevoking(null);
        notify(errorText(e), "danger");
      },
    );
  };

  if (links.data === null) {
    if (links.error !== null) return <p className="sharing-error">{links.error}</p>;
    return <p className="sharing-muted">Loading share links…</p>;
  }
  if (links.data.length === 0) return <p className="sharing-muted">{emptyText}</p>;
  return (
    <ul className="sharing-list" aria-label="Share links">
      {links.data.map((link) => (
        <li key={link.id} className="sharing-row">
          <Link2 size={16} aria-hidden="true" className="sharing-row-icon" />
          <div className="sharing-row-text">
            {showTitles && <span className="sharing-row-title">{link.itemTitle}</span>}
            <span className="sharing-row-sub">
              {shareUseText(link.views, link.maxViews)} ·{" "}
              {expiryText(link.expiresAt, link.active, now)}
            </span>
          </div>
          <Button
            size="sm"
            variant={link.active ? "danger" : "quiet"}
            busy={revoking === link.id}
            busyText={link.active ? "Revoking…" : "Removing…"}
            isDisabled={revoking !== null}
            onPress={() => {
              revoke(link);
            }}
          >
            {link.active ? "Revoke" : "Remove"}
          </Button>
        </li>
      ))}
    </ul>
  );
}
