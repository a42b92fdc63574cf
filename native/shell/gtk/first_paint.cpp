#include "first_paint.h"

#include <gtk/gtk.h>

namespace obelin::shell {

namespace {

constexpr guint kUndrawnGraceMs = 1000;
// A page that never finishes (its web process died) must not hold start-up back forever.
constexpr guint kLatestMs = 15000;

struct Watch {
  std::function<void()> then;
  gulong loadHandler = 0;
  gulong drawHandler = 0;
  guint undrawn = 0;
  guint latest = 0;
  int drawsSinceCommit = 0;
  bool loaded = false;
  bool done = false;
};

gboolean runThen(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  watch->then();
  delete watch;
  return G_SOURCE_REMOVE;
}

void finish(WebKitWebView* view, Watch* watch) {
  if (watch->done) return;
  watch->done = true;
  g_signal_handler_disconnect(view, watch->loadHandler);
  g_signal_handler_disconnect(view, watch->drawHandler);
  if (watch->undrawn) g_source_remove(watch->undrawn);
  if (watch->latest) g_source_remove(watch->latest);
  // Below the toolkit's own drawing and input, so the painted frame reaches the screen first.
  g_idle_add_full(G_PRIORITY_LOW, runThen, watch, nullptr);
}

gboolean onDraw(GtkWidget* widget, cairo_t*, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  ++watch->drawsSinceCommit;
  if (watch->loaded) finish(WEBKIT_WEB_VIEW(widget), watch);
  return FALSE;
}

struct Timer {
  WebKitWebView* view;
  Watch* watch;
  guint Watch::*source;
};

// Finishes the watch when the timer fires; the timer forgets itself first, so finish()
// does not remove the source that is running.
guint finishAfter(guint ms, WebKitWebView* view, Watch* watch, guint Watch::*source) {
  return g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      [](gpointer p) -> gboolean {
        auto* timer = static_cast<Timer*>(p);
        timer->watch->*timer->source = 0;
        finish(timer->view, timer->watch);
        return G_SOURCE_REMOVE;
      },
      new Timer{view, watch, source}, [](gpointer p) { delete static_cast<Timer*>(p); });
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) watch->drawsSinceCommit = 0;
  if (event != WEBKIT_LOAD_FINISHED || watch->loaded) return;
  watch->loaded = true;
  // Content drawn before the load ended counts: a still first screen may not draw again.
  if (watch->drawsSinceCommit > 0) return finish(view, watch);
  watch->undrawn = finishAfter(kUndrawnGraceMs, view, watch, &Watch::undrawn);
}

}  // namespace

void whenFirstPainted(WebKitWebView* view, std::function<void()> then) {
  auto* watch = new Watch{.then = std::move(then)};
  watch->loadHandler = g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), watch);
  watch->drawHandler = g_signal_connect_after(view, "draw", G_CALLBACK(onDraw), watch);
  watch->latest = finishAfter(kLatestMs, view, watch, &Watch::latest);
}

}  // namespace obelin::shell
