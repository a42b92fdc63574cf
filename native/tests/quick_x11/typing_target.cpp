// A small X11 application to type into: a username and a password field. On
// Return in the password field it prints "submit:" + username + TAB + password.
// A line "select TEXT" on standard input selects TEXT (it owns PRIMARY then);
// "shot PATH" saves the whole screen as PNG there (for screenshots of windows over it).
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Kept at file scope so that the signal callbacks can reach both fields; main() sets them before
// the main loop can run a callback.
GtkWidget* user = nullptr;
GtkWidget* pass = nullptr;

// With "ada" and "pw" entered this prints submit:ada, a tab, then pw. The texts are printed before
// the fields are emptied, and focus returns to the username so that the next login starts from a
// blank form.
void onSubmit(GtkEntry*, gpointer) {
  std::printf("submit:%s\t%s\n", gtk_entry_get_text(GTK_ENTRY(user)),
              gtk_entry_get_text(GTK_ENTRY(pass)));
  // Standard output is block buffered when it is a pipe, so without the flush the reader would
  // wait for a line that is still held here.
  std::fflush(stdout);
  gtk_entry_set_text(GTK_ENTRY(user), "");
  gtk_entry_set_text(GTK_ENTRY(pass), "");
  gtk_widget_grab_focus(user);
}

// Handles one line per call. End of input or a read error ends the main loop, and returning FALSE
// then removes the watch; TRUE keeps it for the next command.
gboolean onStdin(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return FALSE;
  }
  std::string command(line);
  g_free(line);
  while (!command.empty() && command.back() == '\n') command.pop_back();
  // rfind with position 0 can match at the start only, so this is a prefix test; substr(7) then
  // skips the seven characters of "select ".
  if (command.rfind("select ", 0) == 0) {
    gtk_entry_set_text(GTK_ENTRY(user), command.substr(7).c_str());
    gtk_widget_grab_focus(user);
    gtk_editable_select_region(GTK_EDITABLE(user), 0, -1);
    std::printf("selected\n");
    std::fflush(stdout);
  } else if (command.rfind("shot ", 0) == 0) {
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* screen = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                   gdk_window_get_height(root));
    // A null pixbuf is never passed to the save call, and either failure is answered with "shot
    // failed", so the sender gets a line in both cases.
    const bool saved = screen != nullptr && gdk_pixbuf_save(screen, command.substr(5).c_str(),
                                                            "png", nullptr, nullptr) != FALSE;
    if (screen != nullptr) g_object_unref(screen);
    std::printf(saved ? "shot\n" : "shot failed\n");
    std::fflush(stdout);
  }
  return TRUE;
}

// Printed when the window is mapped, not at program start, so a reader of this line knows that
// there is a window to look for.
gboolean onMapped(GtkWidget*, GdkEvent*, gpointer) {
  std::printf("ready %d\n", static_cast<int>(getpid()));
  std::fflush(stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "Typing target");
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  user = gtk_entry_new();
  pass = gtk_entry_new();
  gtk_box_pack_start(GTK_BOX(box), user, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), pass, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(pass, "activate", G_CALLBACK(onSubmit), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(onMapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GIOChannel* in = g_io_channel_unix_new(0);
  // G_IO_HUP is watched too, so a writer closing its end also wakes onStdin, which then quits.
  g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP), onStdin, nullptr);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 120);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
