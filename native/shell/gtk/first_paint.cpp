#include "first_paint.h"

#include <gtk/gtk.h>

#include <string>

namespace obelin::shell {

namespace {

// The page posts to this handler once its first screen has been painted.
constexpr const char* kHandler = "firstScreen";
// A page whose script failed never says so; a loaded page gets this long to.
constexpr guint kUnsaidGraceMs = 3000;
// A page that never finishes (its web process died) must not hold start-up back forever.
constexpr guint kLatestMs = 15000;

struct Watch {
  std::function<void()> then;
  WebKitUserContentManager* manager = nullptr;
  gulong loadHandler = 0;
  gulong messageHandler = 0;
  guint unsaid = 0;
  guint latest = 0;
  bool done = false;
};

gboolean runThen(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  watch->then();
  g_object_unref(watch->manager);
  delete watch;
  return G_SOURCE_REMOVE;
}

void finish(WebKitWebView* view, Watch* watch) {
  if (watch->done) return;
  watch->done = true;
  g_signal_handler_disconnect(view, watch->loadHandler);
  g_signal_handler_disconnect(watch->manager, watch->messageHandler);
  if (watch->unsaid) g_source_remove(watch->unsaid);
  if (watch->latest) g_source_remove(watch->latest);
  // Below the toolkit's own drawing and input, so the painted frame reaches the screen first.
  g_idle_add_full(G_PRIORITY_LOW, runThen, watch, nullptr);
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
  if (event != WEBKIT_LOAD_FINISHED || watch->unsaid) return;
  watch->unsaid = finishAfter(kUnsaidGraceMs, view, watch, &Watch::unsaid);
}

struct MessageTarget {
  WebKitWebView* view;
  Watch* watch;
};

void onMessage(WebKitUserContentManager*, JSCValue*, gpointer data) {
  auto* target = static_cast<MessageTarget*>(data);
  finish(target->view, target->watch);
}

}  // namespace

void whenFirstPainted(WebKitWebView* view, std::function<void()> then) {
  auto* watch = new Watch{.then = std::move(then)};
  watch->manager =
      WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(view)));
  webkit_user_content_manager_register_script_message_handler(watch->manager, kHandler);
  const std::string signal = std::string("script-message-received::") + kHandler;
  watch->messageHandler = g_signal_connect_data(
      watch->manager, signal.c_str(), G_CALLBACK(onMessage), new MessageTarget{view, watch},
      [](gpointer p, GClosure*) { delete static_cast<MessageTarget*>(p); }, GConnectFlags(0));
  watch->loadHandler = g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), watch);
  watch->latest = finishAfter(kLatestMs, view, watch, &Watch::latest);
}

}  // namespace obelin::shell
