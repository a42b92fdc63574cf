#include "first_paint.h"

#include <gtk/gtk.h>

namespace obelin::shell {

namespace {

constexpr guint kUndrawnGraceMs = 1000;

struct Watch {
  std::function<void()> then;
  gulong loadHandler = 0;
  gulong drawHandler = 0;
  guint undrawn = 0;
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
  // Below the toolkit's own drawing and input, so the painted frame reaches the screen first.
  g_idle_add_full(G_PRIORITY_LOW, runThen, watch, nullptr);
}

gboolean onDraw(GtkWidget* widget, cairo_t*, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  ++watch->drawsSinceCommit;
  if (watch->loaded) finish(WEBKIT_WEB_VIEW(widget), watch);
  return FALSE;
}

struct Undrawn {
  WebKitWebView* view;
  Watch* watch;
};

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) watch->drawsSinceCommit = 0;
  if (event != WEBKIT_LOAD_FINISHED || watch->loaded) return;
  watch->loaded = true;
  // Content drawn before the load ended counts: a still first screen may not draw again.
  if (watch->drawsSinceCommit > 0) return finish(view, watch);
  watch->undrawn = g_timeout_add_full(
      G_PRIORITY_DEFAULT, kUndrawnGraceMs,
      [](gpointer p) -> gboolean {
        auto* undrawn = static_cast<Undrawn*>(p);
        undrawn->watch->undrawn = 0;
        finish(undrawn->view, undrawn->watch);
        return G_SOURCE_REMOVE;
      },
      new Undrawn{view, watch}, [](gpointer p) { delete static_cast<Undrawn*>(p); });
}

}  // namespace

void whenFirstPainted(WebKitWebView* view, std::function<void()> then) {
  auto* watch = new Watch{.then = std::move(then)};
  watch->loadHandler = g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), watch);
  watch->drawHandler = g_signal_connect_after(view, "draw", G_CALLBACK(onDraw), watch);
}

}  // namespace obelin::shell
