import { lazy, Suspense, useState, type ComponentType, type ReactNode } from "react";

export interface DeferredScreen<P extends object> {
  /** Starts loading the screen's code; safe to call any number of times. */
  preload(): Promise<void>;
  /** Renders the screen, with `fallback` only while its code is still on the way. */
  Screen: ComponentType<P>;
}

/**
 * A screen whose code is fetched apart from the first screen's. Once preloaded it renders
 * at once, with no fallback frame in between; each mount keeps the component it started
 * with, so the screen is never remounted when the code arrives.
 */
export function deferredScreen<P extends object>(
  load: () => Promise<ComponentType<P>>,
  fallback: ReactNode,
): DeferredScreen<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const start = () => {
    loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        // A failed fetch may succeed on the next try.
        loading = null;
        throw error;
      },
    );
    return loading;
  };
  const Lazy = lazy(() => start().then((component) => ({ default: component })));
  function Waiting(props: P) {
    return (
      <Suspense fallback={fallback}>
        <Lazy {...props} />
      </Suspense>
    );
  }
  function Screen(props: P) {
    const [Chosen] = useState<ComponentType<P>>(() => loaded ?? Waiting);
    return <Chosen {...props} />;
  }
  return { preload: () => start().then(() => undefined), Screen };
}
