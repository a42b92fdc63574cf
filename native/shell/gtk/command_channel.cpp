/*
 * Carries commands from a window's page to the dispatcher and the answers back. The injected
 * script turns each call into JSON text, onMessage parses it and dispatches it under the window's
 * label, and PendingReply keeps WebKit's reply object alive until the result is ready. Answers
 * return through the shell's main-thread queue and settle the page's promise. The script also
 * holds the listeners that native events are delivered to.
 */
#include "command_channel.h"

#include <nlohmann/json.hpp>

#include "commands/command_surface.h"
#include "window_shell.h"

namespace obelin::shell {

namespace {

// Owned by the signal connection, which deletes it on disconnect. The dispatcher and shell are
// only borrowed, so both must outlive the content manager.
struct ChannelData {
  std::string label;
  Dispatcher* dispatcher;
  WindowShell* shell;
};

// Holds the reply and its JavaScript context until the answer is sent.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  // Must run exactly once per reply, since it releases both references taken in onMessage. A
  // result is sent as JSON text, and an error as a message that rejects the promise.
  void send(const CommandResult& result) {
    if (result) {
      JSCValue* value = jsc_value_new_string(context, result->dump().c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply, result.error().c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
  auto* channel = static_cast<ChannelData*>(data);
  // Takes its own references because the answer may come after this handler has returned.
  auto pending = std::make_shared<PendingReply>(
      PendingReply{webkit_script_message_reply_ref(reply),
                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))});

  std::string name;
  nlohmann::json args;
  if (jsc_value_is_string(message)) {
    char* text = jsc_value_to_string(message);
    // With exceptions turned off, bad JSON gives a discarded value that is not an object, so it
    // ends in the invalid-message reply below.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    // The checks run in this order because a const lookup of a missing key is undefined. For
    // {"cmd":"quick_hide"} the name becomes quick_hide and args stays null.
    if (parsed.is_object() && parsed.contains("cmd") && parsed["cmd"].is_string()) {
      name = parsed["cmd"];
      args = parsed.value("args", nlohmann::json());
    }
  }
  if (name.empty()) {
    pending->send(std::unexpected(std::string("invalid command message")));
    return TRUE;
  }

  WindowShell* shell = channel->shell;
  channel->dispatcher->dispatch(
      name, channel->label, args, [pending, shell](CommandResult result) mutable {
        // Task commands answer from a runtime thread.
        shell->runOnMain([pending, result = std::move(result)] { pending->send(result); });
      });
  // TRUE tells WebKit that the message is handled and that the reply may follow later.
  return TRUE;
}

}  // namespace

void connectCommandChannel(WebKitUserContentManager* manager, std::string label,
                           Dispatcher& dispatcher, WindowShell& shell) {
  auto* data = new ChannelData{std::move(label), &dispatcher, &shell};
  // The signal is connected before the handler is registered, the order WebKit advises so that no
  // early message is missed.
  g_signal_connect_data(
      manager, "script-message-with-reply-received::obelin", G_CALLBACK(onMessage), data,
      [](gpointer p, GClosure*) { delete static_cast<ChannelData*>(p); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "obelin",
                                                                         nullptr);

  // Injected at document start, so the bridge exists before the page's own scripts run, and only
  // in the top frame.
  WebKitUserScript* script =
      webkit_user_script_new(kPageBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// invoke posts a string and parses a string back, matching what onMessage and send expect.
// __obelinEmit walks a copy of the listener set, so a listener may unsubscribe during delivery,
// and one that throws is logged without stopping the rest.
const char* const kPageBridgeScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.obelin;
  const listeners = new Map();
  const toError = (e) => new Error(typeof e === "string" ? e : (e && e.message) || String(e));
  const api = Object.freeze({
    invoke(cmd, args) {
      return handler.postMessage(JSON.stringify({ cmd, args: args ?? {} })).then(
        (reply) => JSON.parse(reply),
        (e) => { throw toError(e); });
    },
    listen(event, fn) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(fn);
      return () => listeners.get(event)?.delete(fn);
    },
  });
  Object.defineProperty(window, "__obelin", { value: api });
  Object.defineProperty(window, "__obelinEmit", {
    value(event, payload) {
      const value = JSON.parse(payload);
      for (const fn of [...(listeners.get(event) ?? [])]) {
        try { fn(value); } catch (e) { console.error(e); }
      }
    },
  });
})();)JS";

}  // namespace obelin::shell
