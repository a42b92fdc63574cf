import {
  Archive,
  FolderLock,
  Layers,
  Lock,
  Settings,
  ShieldCheck,
  Star,
  Trash2,
  Users,
  WandSparkles,
  type LucideIcon,
} from "lucide-react";
import { memo, useMemo, type ReactNode } from "react";
import { Button, ProductMark } from "../components";
import type { DecryptedItem, EngineState, VaultSummary } from "../vault/engine-api";
import { categoryIcon } from "./category-icons";
import { liveCategories, liveCounts } from "./item-filter";
import type { View } from "./navigation";
import { SyncStatusButton } from "./SyncStatusButton";

export interface SidebarProps {
  state: EngineState;
  items: readonly DecryptedItem[];
  vaults: readonly VaultSummary[];
  /** The list's vault and category filters; its query is none of the sidebar's business. */
  vault: string;
  category: string;
  view: View;
  onVault: (vault: string) => void;
  onCategory: (category: string) => void;
  onTool: (view: View) => void;
  onLock: () => void;
}

const TOOLS: { label: string; icon: LucideIcon; view: View }[] = [
  { label: "Password generator", icon: WandSparkles, view: { name: "generator" } },
  { label: "Vault health", icon: ShieldCheck, view: { name: "watchtower" } },
  { label: "Archive", icon: Archive, view: { name: "archive" } },
  { label: "Trash", icon: Trash2, view: { name: "trash" } },
  { label: "Settings", icon: Settings, view: { name: "settings" } },
];

/** Memoised: a keystroke in the search changes nothing here, and its counts walk every item. */
export const Sidebar = memo(function Sidebar({
  state,
  items,
  vaults,
  vault,
  category,
  view,
  onVault,
  onCategory,
  onTool,
  onLock,
}: SidebarProps) {
  const categories = useMemo(() => liveCategories(items), [items]);
  const counts = useMemo(() => liveCounts(items), [items]);
  return (
    <nav className="sidebar" aria-label="Vault">
      <div className="sidebar-brand">
        <ProductMark size={24} />
        <span>Obelin</span>
      </div>
      <div className="sidebar-scroll">
        <NavGroup title="Vaults">
          <NavItem
            icon={Layers}
            label="All vaults"
            count={counts.all}
            current={vault === "all"}
            onPress={() => {
              onVault("all");
            }}
          />
          {vaults.map((v) => (
            <NavItem
              key={v.id}
              icon={v.shared ? Users : FolderLock}
              label={v.name}
              hint={v.shared ? "Shared vault" : undefined}
              count={counts.byVault.get(v.id) ?? 0}
              current={vault === v.id}
              onPress={() => {
                onVault(v.id);
              }}
            />
          ))}
        </NavGroup>
        <NavGroup title="Categories">
          <NavItem
            icon={Star}
            label="Favorites"
            current={category === "favorites"}
            onPress={() => {
              onCategory("favorites");
            }}
          />
          {categories.map((c) => (
            <NavItem
              key={c.category}
              icon={categoryIcon(c.category)}
              label={c.label}
              count={c.count}
              current={category === c.category}
              onPress={() => {
                onCategory(c.category);
              }}
            />
          ))}
        </NavGroup>
        <NavGroup title="Tools">
          {TOOLS.map((t) => (
            <NavItem
              key={t.label}
              icon={t.icon}
              label={t.label}
              current={view.name === t.view.name}
              onPress={() => {
                onTool(t.view);
              }}
            />
          ))}
        </NavGroup>
      </div>
      <div className="sidebar-foot">
        <SyncStatusButton state={state} />
        <Button variant="quiet" icon={Lock} onPress={onLock} className="sidebar-lock">
          Lock
        </Button>
      </div>
    </nav>
  );
});

function NavGroup({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="nav-group" role="group" aria-label={title}>
      <h2 className="nav-group-title" aria-hidden="true">
        {title}
      </h2>
      {children}
    </div>
  );
}

interface NavItemProps {
  icon: LucideIcon;
  label: string;
  hint?: string;
  count?: number;
  current: boolean;
  onPress: () => void;
}

function NavItem({ icon: Icon, label, hint, count, current, onPress }: NavItemProps) {
  return (
    <button
      type="button"
      className="nav-item"
      aria-current={current ? "true" : undefined}
      title={hint}
      onClick={onPress}
    >
      <Icon size={16} aria-hidden="true" />
      <span className="nav-item-label">{label}</span>
      {count !== undefined && <span className="nav-item-count">{count}</span>}
    </button>
  );
}
