import { useEffect, useMemo, useSyncExternalStore } from "react";
import { QuickController, realNative, type QuickNative } from "./quick-controller";
import { QuickView, type QuickViewActions } from "./QuickView";
import { useSharedThemeSetting, useTheme } from "../ui/styles/theme";
import "../ui/styles/tokens.css";
import "./quick.css";

function focusSearchField(): void {
  document.querySelector<HTMLInputElement>(".quick-search")?.focus();
}

export function QuickApp({ native = realNative }: { native?: QuickNative }) {
  const controller = useMemo(() => new QuickController(native, focusSearchField), [native]);
  useTheme(useSharedThemeSetting());
  const state = useSyncExternalStore(
    (fn) => controller.subscribe(fn),
    () => controller.state,
  );

  useEffect(() => {
    const gained = () => {
      controller.focusGained();
    };
    const lost = () => {
      controller.focusLost();
    };
    window.addEventListener("focus", gained);
    window.addEventListener("blur", lost);
    void controller.start();
    return () => {
      window.removeEventListener("focus", gained);
      window.removeEventListener("blur", lost);
      controller.stop();
    };
  }, [controller]);

  const actions: QuickViewActions = {
    onQuery: (q) => {
      controller.setQuery(q);
    },
    onKeyDown: (e) => {
      const input = e.currentTarget;
      const used = controller.key({
        key: e.key,
        ctrlKey: e.ctrlKey,
        altKey: e.altKey,
        shiftKey: e.shiftKey,
        metaKey: e.metaKey,
        isComposing: e.nativeEvent.isComposing,
        hasSelection: (input.selectionEnd ?? 0) > (input.selectionStart ?? 0),
      });
      if (used) e.preventDefault();
    },
    onSelect: (i) => {
      controller.select(i);
    },
    onFill: (hit, mode, submit) => void controller.fill(hit, mode, submit),
    onCopy: (hit, field) => void controller.copy(hit, field),
    onTypeField: (hit, key) => void controller.typeField(hit, key),
    onCapture: () => void controller.capture(),
    onOpenMain: () => {
      controller.openMain();
    },
  };

  return <QuickView state={state} actions={actions} />;
}
