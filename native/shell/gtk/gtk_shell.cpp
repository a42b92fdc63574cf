/*
 * Runs the application's windows on GTK, each holding one WebKit view. build() reserves a map
 * entry for every configured window but makes only the main one; the others follow once its first
 * screen is painted, and then the caller's hook runs. Window operations look the label up through
 * find(), which ignores windows not yet made, and report false or an error for those. Events and
 * other jobs from elsewhere reach GTK through runOnMain(). run() blocks in the main loop until
 * exit() stores a status and ends it.
 */
#include "gtk_shell.h"

#include <cstdio>
#include <cstdlib>

#include "build_config.h"
#include "command_channel.h"
#include "commands/command_surface.h"
#include "first_paint.h"
#include "web_context.h"
#include "web_settings.h"

namespace obelin::shell {

namespace {

gboolean hideInsteadOfClose(GtkWidget* widget, GdkEvent*, gpointer) {
  gtk_widget_hide(widget);
  return TRUE;  // the window stays; the application lives on in the tray
}

// Gives the C callback the window's label and its own copy of the hook; the signal connection
// deletes it.
struct LoadStartedHook {
  std::string label;
  std::function<void(std::string_view)> hook;
};

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* started = static_cast<LoadStartedHook*>(data);
  // Fires at the start of every load, reloads included, so state tied to the previous page can be
  // reset.
  if (event == WEBKIT_LOAD_STARTED && started->hook) started->hook(started->label);
}

// Owns the job and frees it after the single run. Returning G_SOURCE_REMOVE matters: GLib would
// otherwise call again with a deleted pointer.
gboolean runJob(gpointer data) {
  auto* job = static_cast<std::function<void()>*>(data);
  (*job)();
  delete job;
  return G_SOURCE_REMOVE;
}

#ifdef OBELIN_TEST_AUTOMATION
// Under WebDriver the driver starts us with WEBKIT_INSPECTOR_SERVER set; our own
// windows then appear as its window handles.
bool drivenByAutomation() {
  return std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
}

// WebDriver's screenshots wait for a composited frame, which drawing on the processor never
// presents: a driven program composites, unless its driver takes no pictures and wants the
// program drawn as in use (the benchmarks, whose frame times differ between the two).
bool compositesForDriver() {
  // With both variables set this is false, so a driven program then draws as it does in normal
  // use.
  return drivenByAutomation() && std::getenv("OBELIN_DRAW_AS_IN_USE") == nullptr;
}

// Answers the driver's request for a new view with the existing main view, so the session works on
// the application's own window.
WebKitWebView* automationView(WebKitAutomationSession*, gpointer data) {
  return static_cast<GtkShell::Window*>(data)->view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Obelin");
  webkit_application_info_set_version(info, build::versionMajor, build::versionMinor,
                                      build::versionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automationView), data);
}
#else
bool drivenByAutomation() {
  return false;
}

bool compositesForDriver() {
  return false;
}
#endif

}  // namespace

// The null checks cover a shell that was never built or whose build stopped early, when some
// entries have no window.
GtkShell::~GtkShell() {
  for (auto& [label, w] : windows_) {
    if (w->window) gtk_widget_destroy(w->window);
  }
  if (settings_) g_object_unref(settings_);
  if (context_) g_object_unref(context_);
}

// Must succeed before run(). The hooks are stored first because buildWindow() reads the dispatcher
// from them.
std::expected<void, std::string> GtkShell::build(Hooks hooks) {
  hooks_ = std::move(hooks);
  // Every window has its place from the start, so lookups from other threads never meet
  // a changing map; a window counts as there once it has been made.
  for (const WindowConfig& config : kWindows) {
    auto w = std::make_unique<Window>();
    w->config = &config;
    w->shell = this;
    windows_.emplace(std::string(config.label), std::move(w));
  }
  registerWebResources();
  context_ = createWebContext();
  settings_ = createWebSettings(!compositesForDriver());
  Window& main = *windows_.find(kMainWindow)->second;
  // Without the main window there is nothing to show, so its failure ends the build; a later
  // window's failure is only logged.
  if (auto made = buildWindow(main, nullptr); !made) return made;
#ifdef OBELIN_TEST_AUTOMATION
  if (drivenByAutomation()) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(onAutomationStarted), &main);
  }
#endif
  // Until this is set, emit() refuses every event.
  built_ = true;
  // The first screen is all that start-up waits for; the rest comes after it is painted.
  whenFirstPainted(main.view, [this] { firstScreenPainted(); });
  const std::string page = "obelin://app/" + std::string(main.config->page);
  // Loading begins only after the paint watch is in place, so the watch cannot miss this page's
  // signals.
  webkit_web_view_load_uri(main.view, page.c_str());
  if (main.config->visibleAtStart) gtk_widget_show_all(main.window);
  return {};
}

void GtkShell::firstScreenPainted() {
  // The remaining windows are made before the hook runs, so set-up code can already address them.
  buildDeferredWindows();
  if (hooks_.firstScreenPainted) hooks_.firstScreenPainted();
}

void GtkShell::buildDeferredWindows() {
  // Keeps a second call from building or reloading anything.
  if (deferredBuilt_) return;
  deferredBuilt_ = true;
  Window* main = find(kMainWindow);
  for (auto& [label, w] : windows_) {
    // Skips the main window, which build() has already made and loaded.
    if (w->made) continue;
    if (auto made = buildWindow(*w, main->view); !made) {
      std::fprintf(stderr, "obelin: %s\n", made.error().c_str());
      continue;
    }
    const std::string page = "obelin://app/" + std::string(w->config->page);
    webkit_web_view_load_uri(w->view, page.c_str());
    if (w->config->visibleAtStart) gtk_widget_show_all(w->window);
  }
}

// Creates the view first, then its window, and marks the entry as made at the very end. It does
// not load a page or show the window; callers do that.
std::expected<void, std::string> GtkShell::buildWindow(Window& w, WebKitWebView* related) {
  const WindowConfig& config = *w.config;
  // Each window keeps its own content manager: the manager that receives a command names
  // the calling window, and each page gets its own bridge script.
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  connectCommandChannel(manager, std::string(config.label), *hooks_.dispatcher, *this);
  // A related view shares the first view's web process instead of starting its own.
  const gboolean automated = drivenByAutomation();
  // A related view takes its web context from the view it is related to, so the context is passed
  // only when there is none.
  w.view =
      WEBKIT_WEB_VIEW(related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                             "settings", settings_, "user-content-manager", manager,
                                             "is-controlled-by-automation", automated, nullptr)
                              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                             "settings", settings_, "user-content-manager", manager,
                                             "is-controlled-by-automation", automated, nullptr));
  // The view holds its own reference to the manager, so the one from creation is dropped here,
  // even when making the view failed.
  g_object_unref(manager);
  if (!w.view) return std::unexpected("couldn't create the web view " + std::string(config.label));

  guardNavigation(w.view, [this](const std::string& address) { openInBrowser(address); });
  g_signal_connect_data(
      w.view, "load-changed", G_CALLBACK(onLoadChanged),
      new LoadStartedHook{std::string(config.label), hooks_.pageLoadStarted},
      [](gpointer p, GClosure*) { delete static_cast<LoadStartedHook*>(p); }, GConnectFlags(0));

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  w.window = GTK_WIDGET(window);
  gtk_window_set_title(window, std::string(config.title).c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  // The minimum width switches both limits on: a configuration with minWidth 0 gets no minimum
  // height either, whatever minHeight says.
  if (config.minWidth > 0) {
    GdkGeometry hints{};
    hints.min_width = config.minWidth;
    hints.min_height = config.minHeight;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorated);
  gtk_window_set_keep_above(window, config.alwaysOnTop);
  gtk_window_set_skip_taskbar_hint(window, config.skipTaskbar);
  gtk_window_set_skip_pager_hint(window, config.skipTaskbar);
  if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_role(window, std::string(config.label).c_str());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(w.view));
  // The view is marked visible now because show() later shows only the window itself, not its
  // children; without this the window would come up empty.
  gtk_widget_show(GTK_WIDGET(w.view));
  g_signal_connect(window, "delete-event", G_CALLBACK(hideInsteadOfClose), nullptr);
  // Set last, so find() does not hand out a window that still lacks its view or widget.
  w.made = true;
  return {};
}

int GtkShell::run() {
  gtk_main();
  return exitStatus_;
}

GtkShell::Window* GtkShell::find(std::string_view label) const {
  auto it = windows_.find(label);
  // An entry that is reserved but not yet made counts as missing, just like an unknown label.
  return it == windows_.end() || !it->second->made ? nullptr : it->second.get();
}

// Success means the event was handed to the main thread, not that a listener received it. The job
// copies the label, name and payload text, because the caller's views may be gone when it runs.
std::expected<void, std::string> GtkShell::emit(std::string_view window, std::string_view event,
                                                const nlohmann::json& payload) {
  if (!built_ || !find(window))
    return std::unexpected("window " + std::string(window) + " not found");
  runOnMain([this, label = std::string(window), name = std::string(event), text = payload.dump()] {
    // Looked up again, since the job may run later than the check above.
    Window* w = find(label);
    if (!w) return;
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(text.c_str()));
    // Name and payload travel as arguments rather than as part of the script, so quotes in them
    // need no escaping. The ?. skips a page without the bridge, and -1 marks the script as
    // NUL-terminated.
    webkit_web_view_call_async_javascript_function(
        w->view, "window.__obelinEmit?.(event, payload);", -1, g_variant_builder_end(&args),
        nullptr, nullptr, nullptr, nullptr, nullptr);
  });
  return {};
}

bool GtkShell::unminimize(std::string_view label) {
  Window* w = find(label);
  if (!w) return false;
  gtk_window_deiconify(GTK_WINDOW(w->window));
  return true;
}

bool GtkShell::show(std::string_view label) {
  Window* w = find(label);
  if (!w) return false;
  gtk_widget_show(w->window);
  return true;
}

bool GtkShell::hide(std::string_view label) {
  Window* w = find(label);
  if (!w) return false;
  gtk_widget_hide(w->window);
  return true;
}

// Presenting the window also shows or restores it; the grab then sends typing to the page.
bool GtkShell::focus(std::string_view label) {
  Window* w = find(label);
  if (!w) return false;
  gtk_window_present(GTK_WINDOW(w->window));
  gtk_widget_grab_focus(GTK_WIDGET(w->view));
  return true;
}

bool GtkShell::center(std::string_view label) {
  Window* w = find(label);
  if (!w) return false;
  // CENTER_ALWAYS keeps the window centred when its size changes too, unlike the CENTER used at
  // creation.
  gtk_window_set_position(GTK_WINDOW(w->window), GTK_WIN_POS_CENTER_ALWAYS);
  return true;
}

bool GtkShell::setVisibleOnAllWorkspaces(std::string_view label) {
  Window* w = find(label);
  if (!w) return false;
  gtk_window_stick(GTK_WINDOW(w->window));
  return true;
}

bool GtkShell::isVisible(std::string_view label) const {
  Window* w = find(label);
  // Reads GTK's own visibility flag, which stays true for a minimised window.
  return w && gtk_widget_get_visible(w->window);
}

bool GtkShell::isFocused(std::string_view label) const {
  Window* w = find(label);
  return w && gtk_window_is_active(GTK_WINDOW(w->window));
}

// True means that xdg-open was started, not that a browser showed the page. The address is passed
// as a single argument with no command shell between, so its characters are not interpreted as
// shell syntax.
bool GtkShell::openInBrowser(const std::string& address) {
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(address.c_str()), nullptr};
  GError* error = nullptr;
  // GLib reaps the child; we never wait for the browser.
  const gboolean started =
      g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error);
  if (error) g_error_free(error);
  return started;
}

// On the thread that runs the main loop the job runs before this returns; from another thread,
// while the loop is running, it is queued. The heap copy belongs to runJob, which deletes it.
void GtkShell::runOnMain(std::function<void()> job) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, runJob,
                             new std::function<void()>(std::move(job)), nullptr);
}

void GtkShell::exit(int status) {
  // Stored before the loop is told to stop, because run() returns this value: exit(1) makes run()
  // return 1.
  exitStatus_ = status;
  gtk_main_quit();
}

}  // namespace obelin::shell
