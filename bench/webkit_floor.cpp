// The smallest WebKitGTK window: one view with default settings, Obelin's window
// size, a few lines of static HTML. What it costs to start and to keep is the
// floor under any program whose window is a WebKitGTK view, Obelin's included;
// the desktop memory benchmark measures it beside Obelin and KeePassXC.
// `--on-processor` draws without GL, as Obelin's windows do.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace {

constexpr const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><style>
  body { font: 15px sans-serif; margin: 32px; background: #f7f7f8; color: #1c1c1e; }
  .card { background: #fff; border: 1px solid #ddd; border-radius: 8px; padding: 16px; }
</style></head>
<body><div class="card"><h1>Your vault is locked.</h1><p>A static page, no script.</p></div></body>
</html>)";

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "WebKitGTK");
  gtk_window_set_default_size(GTK_WINDOW(window), 1120, 760);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  if (argc > 1 && std::string_view(argv[1]) == "--on-processor") {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
