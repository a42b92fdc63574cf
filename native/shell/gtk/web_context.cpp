#include "web_context.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "build_config.h"
#include "content_policy.h"
#include "web_settings.h"

extern "C" void obelin_web_register_resource(void);

namespace obelin::shell {

namespace {

// No trailing slash: the request path appended to it brings its own.
constexpr std::string_view kResourceRoot = "/app/obelin/web";

// The program's own directory below an XDG base directory. An unset, empty or relative variable is
// ignored in favour of the fallback under the home directory: with XDG_CACHE_HOME set to "cache"
// and the home /home/me, the base is /home/me/.cache.
std::string userDirectory(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  std::filesystem::path base;
  if (value && *value && std::filesystem::path(value).is_absolute()) {
    base = value;
  } else {
    base = std::filesystem::path(g_get_home_dir()) / fallback;
  }
  return (base / std::string(build::appId)).string();
}

// Chosen by the path's ending, case-sensitively. A new kind of embedded file needs a line here:
// under nosniff WebKit won't guess, so a script or stylesheet sent as octet-stream is refused.
const char* contentType(std::string_view path) {
  const auto ends = [&](std::string_view suffix) { return path.ends_with(suffix); };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".json")) return "application/json";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".txt")) return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// Ends the request with an error. WebKit keeps its own copy, so ours is freed here.
void failRequest(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serveScheme(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* rawPath = webkit_uri_scheme_request_get_path(request);
  if (!g_str_has_prefix(uri, "obelin://app/") || !rawPath) return failRequest(request, "not found");

  std::string path = rawPath;
  if (path.empty() || path == "/") path = "/index.html";
  // Refuses two dots anywhere in the path, so an embedded file named "a..b.js" could not be served
  // either.
  if (path.find("..") != std::string::npos) return failRequest(request, "not found");

  const std::string resource = std::string(kResourceRoot) + path;
  GBytes* bytes = g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return failRequest(request, "not found");

  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The length comes from the same bytes as the stream, so the two agree.
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, contentType(path));
  // The header list replaces the type set above; without it in the list, nosniff makes
  // WebKit refuse every stylesheet.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", contentType(path));
  soup_message_headers_append(headers, "Content-Security-Policy", contentSecurityPolicy().c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request holds what it still has to read; these drop our own references.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// TRUE means the decision has been made here; FALSE leaves it to WebKit. `data` is the function
// that guardNavigation stored.
gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer data) {
  // Response decisions have no navigation action to read, so they go back before the cast below.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view target = uri ? uri : "";
  // A new-window request for one of our own pages fails this test as well as the next and ends in
  // the ignore below, so pages can't open further windows.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      target.starts_with("obelin://app/")) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Our pages hand over files (attachments, backups, the Recovery Kit) as object URLs of
  // their own origin; those become downloads, which ask where to save.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      target.starts_with("blob:obelin://app/")) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  // Everything else stays out of the view. A web link goes to the browser only after a user
  // gesture, so a script or redirect can't open it unasked; other schemes are dropped.
  webkit_policy_decision_ignore(decision);
  if ((target.starts_with("https://") || target.starts_with("http://")) &&
      webkit_navigation_action_is_user_gesture(action)) {
    (*static_cast<std::function<void(const std::string&)>*>(data))(std::string(target));
  }
  return TRUE;
}

// Completes what decideDestination left open. It owns a reference to the download and the one to
// the dialog, and releases both whatever the answer.
void saveChosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* download = static_cast<WebKitDownload*>(data);
  char* uri = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog))
                                              : nullptr;
  if (uri) {
    // The dialog already asked before replacing a file.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
  } else {
    // Closing or cancelling the dialog leaves no destination, so the waiting download has to be
    // ended explicitly.
    webkit_download_cancel(download);
  }
  g_object_unref(download);
  g_object_unref(dialog);
}

// Nothing is written without the user choosing where: WebKit's default would drop the file
// into the downloads folder unasked.
gboolean decideDestination(WebKitDownload* download, gchar* suggested, gpointer) {
  // A download may have no view, and a view may not sit in a window; the dialog then opens without
  // a parent.
  WebKitWebView* view = webkit_download_get_web_view(download);
  GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new("Save a copy", GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                                  GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  if (suggested && *suggested)
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested);
  // The extra reference keeps the download alive while the dialog is open; saveChosen gives it
  // back.
  g_signal_connect(chooser, "response", G_CALLBACK(saveChosen), g_object_ref(download));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return TRUE;  // the destination follows when the dialog answers
}

void downloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(decideDestination), nullptr);
}

}  // namespace

void registerWebResources() {
  // Shared by all callers: later calls return without registering again, and concurrent ones wait
  // for the first.
  static std::once_flag once;
  std::call_once(once, obelin_web_register_resource);
}

// The caller owns the returned context. The scheme, its security rules and the download handler
// are in place before it is returned, so no view can load a page without them.
WebKitWebContext* createWebContext() {
  const std::string data = userDirectory("XDG_DATA_HOME", ".local/share");
  const std::string cache = userDirectory("XDG_CACHE_HOME", ".cache");
  // Applies to network processes started after this call: before the data manager.
  WebKitMemoryPressureSettings* networkPressure = createNetworkProcessMemoryPressure();
  webkit_website_data_manager_set_memory_pressure_settings(networkPressure);
  webkit_memory_pressure_settings_free(networkPressure);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitMemoryPressureSettings* webPressure = createWebProcessMemoryPressure();
  auto* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                      "memory-pressure-settings", webPressure, nullptr));
  // The context took its own copy of the settings and its own reference to the manager while being
  // constructed.
  webkit_memory_pressure_settings_free(webPressure);
  g_object_unref(manager);

  webkit_web_context_register_uri_scheme(context, "obelin", serveScheme, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Treated as a secure origin, the pages get the web features that browsers withhold from plain
  // http.
  webkit_security_manager_register_uri_scheme_as_secure(security, "obelin");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "obelin");
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  g_signal_connect(context, "download-started", G_CALLBACK(downloadStarted), nullptr);
  return context;
}

void guardNavigation(WebKitWebView* view, std::function<void(const std::string&)> openExternal) {
  // The handler outlives this call, so the function moves to the heap; it is deleted with the
  // signal connection, at the latest when the view goes.
  auto* holder = new std::function<void(const std::string&)>(std::move(openExternal));
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(decidePolicy), holder,
      [](gpointer p, GClosure*) {
        delete static_cast<std::function<void(const std::string&)>*>(p);
      },
      GConnectFlags(0));
}

}  // namespace obelin::shell
