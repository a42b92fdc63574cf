import { CircleAlert, CircleCheck, Info, TriangleAlert, X } from "lucide-react";
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { Button as AriaButton } from "react-aria-components";
import { WithTooltip } from "../components/Tooltip";
import { addNotice, NOTICE_MS, removeNotice, type Notice, type NoticeKind } from "./notice-list";

export type { NoticeKind } from "./notice-list";
export type Notify = (text: string, kind?: NoticeKind) => void;

const NotifyContext = createContext<Notify | null>(null);
const ClearContext = createContext<(() => void) | null>(null);

const ICONS = {
  info: Info,
  success: CircleCheck,
  warning: TriangleAlert,
  danger: CircleAlert,
} as const;

/** Holds the window's notices and draws them above every screen. */
export function NoticesProvider({ children }: { children: ReactNode }) {
  const [notices, setNotices] = useState<Notice[]>([]);
  const nextId = useRef(1);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());

  const dismiss = useCallback((id: number) => {
    clearTimeout(timers.current.get(id));
    timers.current.delete(id);
    setNotices((list) => removeNotice(list, id));
  }, []);

  const notify = useCallback<Notify>(
    (text, kind = "info") => {
      const id = nextId.current++;
      setNotices((list) => addNotice(list, { id, text, kind }));
      timers.current.set(
        id,
        setTimeout(() => {
          dismiss(id);
        }, NOTICE_MS),
      );
    },
    [dismiss],
  );

  const clear = useCallback(() => {
    for (const t of timers.current.values()) clearTimeout(t);
    timers.current.clear();
    setNotices([]);
  }, []);

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const t of pending.values()) clearTimeout(t);
    };
  }, []);

  const polite = notices.filter((n) => n.kind !== "danger");
  const urgent = notices.filter((n) => n.kind === "danger");
  return (
    <NotifyContext.Provider value={notify}>
      <ClearContext.Provider value={clear}>{children}</ClearContext.Provider>
      <div className="notices">
        {/* Two live regions: danger interrupts, the rest waits its turn. */}
        <div aria-live="assertive" role="alert" className="notices-region">
          {urgent.map((n) => (
            <NoticeCard key={n.id} notice={n} onDismiss={dismiss} />
          ))}
        </div>
        <div aria-live="polite" role="status" className="notices-region">
          {polite.map((n) => (
            <NoticeCard key={n.id} notice={n} onDismiss={dismiss} />
          ))}
        </div>
      </div>
    </NotifyContext.Provider>
  );
}

function NoticeCard({ notice, onDismiss }: { notice: Notice; onDismiss: (id: number) => void }) {
  const Icon = ICONS[notice.kind];
  return (
    <div className="notice" data-kind={notice.kind}>
      <Icon size={16} aria-hidden="true" className="notice-icon" />
      <span className="notice-text">{notice.text}</span>
      <WithTooltip text="Dismiss">
        <AriaButton
          className="notice-close"
          aria-label="Dismiss"
          onPress={() => {
            onDismiss(notice.id);
          }}
        >
          <X size={16} aria-hidden="true" />
        </AriaButton>
      </WithTooltip>
    </div>
  );
}

/** Shows a short message: "info" unless told; danger notices are announced at once. */
export function useNotify(): Notify {
  const notify = useContext(NotifyContext);
  const fallback = useMemo<Notify>(
    () => (text) => {
      console.warn("notice outside NoticesProvider:", text);
    },
    [],
  );
  return notify ?? fallback;
}

/**
 * Takes every notice away as the vault locks: "Archived " + a title has no place over the lock
 * screen, and the timers would otherwise leave it there for up to 3.2 s.
 */
export function useClearNoticesOnLock(status: string | undefined): void {
  const clear = useContext(ClearContext);
  const last = useRef(status);
  // Before the lock screen is painted, not a frame after.
  useLayoutEffect(() => {
    if (status === "locked" && last.current !== "locked") clear?.();
    last.current = status;
  }, [status, clear]);
}
