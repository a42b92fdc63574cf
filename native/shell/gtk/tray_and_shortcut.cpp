// Tray icon (ayatana-appindicator) and the global shortcut (our own X11 grab).
#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <fstream>

#include "accelerator.h"
#include "gtk_shell.h"
#include "runtime_directory.h"
#include "x11_shortcut.h"

namespace obelin::shell {

namespace {

// A bitmap: where no status-notifier host draws the icon for us, the fallback tray icon
// would load an SVG renderer into the program for this one picture.
constexpr const char* kIconResource = "/app/obelin/web/obelin-icon.png";

// What one menu entry needs when it is activated. `handler` points at the shell's onTray_ member
// rather than at a copy, so the shell has to outlive the entries.
struct MenuChoice {
  std::function<void(std::string_view)>* handler;
  std::string id;
};

void onMenuItem(GtkMenuItem*, gpointer data) {
  auto* choice = static_cast<MenuChoice*>(data);
  (*choice->handler)(choice->id);
}

// The indicator takes an icon file, not a resource: copy our icon next to the socket.
std::string iconFile() {
  auto dir = runtimeDirectory();
  GBytes* bytes = g_resources_lookup_data(kIconResource, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  // Either lookup can fail alone, so bytes found without a directory still have to be released.
  // The answer is then an icon name instead of a path, which the indicator accepts too.
  if (!dir || !bytes) {
    if (bytes) g_bytes_unref(bytes);
    return "dialog-password";
  }
  const auto path = *dir / "obelin-icon.png";
  gsize size = 0;
  // The pointer belongs to `bytes`, so the file is written before the unref.
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(data, static_cast<std::streamsize>(size));
  g_bytes_unref(bytes);
  return path.string();
}

}  // namespace

std::expected<void, std::string> GtkShell::buildTray(
    std::span<const TrayItem> items, std::function<void(std::string_view)> onChoose) {
  onTray_ = std::move(onChoose);
  GtkWidget* menu = gtk_menu_new();
  GtkAccelGroup* accelGroup = gtk_accel_group_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), accelGroup);
  for (const TrayItem& item : items) {
    // An empty id marks a separator. It gets no handler, so onChoose is never called with an empty
    // id.
    if (item.id.empty()) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* entry = gtk_menu_item_new_with_label(std::string(item.text).c_str());
    if (!item.accelerator.empty()) {
      // Shown only: the real shortcut is the global one.
      if (auto gtkAccel = toGtkAccelerator(item.accelerator)) {
        // Stays 0 when GTK can't parse the accelerator; the entry is then shown without keys.
        guint key = 0;
        GdkModifierType mods{};
        gtk_accelerator_parse(gtkAccel->c_str(), &key, &mods);
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(entry));
        if (key != 0 && GTK_IS_ACCEL_LABEL(label))
          gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
      }
    }
    // The id is copied so that the entry doesn't depend on `items` after this returns. The notify
    // below deletes the choice when the handler goes away with its entry.
    auto* choice = new MenuChoice{&onTray_, std::string(item.id)};
    g_signal_connect_data(
        entry, "activate", G_CALLBACK(onMenuItem), choice,
        [](gpointer p, GClosure*) { delete static_cast<MenuChoice*>(p); }, GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  gtk_widget_show_all(menu);
  // The menu holds its own reference to the group.
  g_object_unref(accelGroup);

  AppIndicator* indicator =
      app_indicator_new("obelin", iconFile().c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator) return std::unexpected("couldn't create the tray icon");
  app_indicator_set_title(indicator, "Obelin");
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  indicator_ = G_OBJECT(indicator);
  trayMenu_ = menu;
  return {};
}

// onKey is called with true on a press; releases are not passed on, so it never gets false.
std::expected<void, std::string> GtkShell::registerShortcut(std::string_view accelerator,
                                                            std::function<void(bool)> onKey) {
  auto gtkAccel = toGtkAccelerator(accelerator);
  if (!gtkAccel) return std::unexpected("the shortcut doesn't parse");
  // X11Shortcut treats the default display as an X11 one, so any other backend has to be turned
  // away before bind runs.
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    return std::unexpected("global shortcuts need an X11 session");
  }
  // On the heap because bind hands GDK the object's address, which must not change when ownership
  // moves to shortcut_. If bind fails, shortcut_ keeps what it held.
  auto shortcut = std::make_unique<X11Shortcut>();
  if (auto bound = shortcut->bind(*gtkAccel, [onKey = std::move(onKey)] { onKey(true); }); !bound) {
    return std::unexpected(bound.error());
  }
  shortcut_ = std::move(shortcut);
  return {};
}

}  // namespace obelin::shell
