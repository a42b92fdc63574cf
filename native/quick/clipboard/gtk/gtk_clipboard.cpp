/*
 * Serves secret text on the CLIPBOARD selection and reads CLIPBOARD and PRIMARY, with the public
 * calls going through onMain. A copy creates one Offer shared by this object and GTK: serve
 * answers pastes from it, and forget marks it as lost and wipes the text. readText and clear look
 * at its `ours` flag to choose between the local text and whatever another client holds.
 */
#include "clipboard/gtk/gtk_clipboard.h"

#include <future>

namespace obelin::quick::clipboard {

namespace {

constexpr const char* kHintTarget = "x-kde-passwordManagerHint";
constexpr guint kHintInfo = 1;
constexpr auto kSelectionLimitMs = 2000;

// Runs the job on the main thread and waits for it; inline when already there.
template <class F>
auto onMain(F job) -> decltype(job()) {
  // Waiting here for a posted job would block the very loop that has to run it.
  if (g_main_context_is_owner(g_main_context_default())) return job();
  using R = decltype(job());
  struct Call {
    F job;
    std::promise<R> done;
  };
  // The callback frees this, not the waiter: get() can return as soon as set_value publishes the
  // result, while the callback is still using the promise.
  auto* call = new Call{std::move(job), {}};
  auto answer = call->done.get_future();
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Call*>(data);
        c->done.set_value(c->job());
        delete c;
        return G_SOURCE_REMOVE;
      },
      call);
  return answer.get();
}

::GtkClipboard* clipboard(GdkAtom selection) {
  return gtk_clipboard_get_for_display(gdk_display_get_default(), selection);
}

// Reads the selection's text with a nested loop and a time limit.
std::optional<SecretString> waitForText(GdkAtom selection) {
  struct Wait {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::optional<SecretString> text;
    bool done = false;
  };
  auto wait = std::make_shared<Wait>();
  // The request can outlive this function when the timer ends the wait first, so the callback owns
  // a reference of its own and deletes it whenever the answer arrives.
  auto* keep = new std::shared_ptr<Wait>(wait);
  gtk_clipboard_request_text(
      clipboard(selection),
      [](::GtkClipboard*, const gchar* text, gpointer data) {
        auto* w = static_cast<std::shared_ptr<Wait>*>(data);
        if (text) (*w)->text = SecretString(std::string(text));
        (*w)->done = true;
        if ((*w)->loop) g_main_loop_quit((*w)->loop);  // null once the wait gave up
        delete w;
      },
      keep);
  const guint timer = g_timeout_add(
      kSelectionLimitMs,
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      wait->loop);
  // The answer may come before the loop starts. Its quit would then have no effect, and running
  // the loop would sit out the whole time limit.
  if (!wait->done) g_main_loop_run(wait->loop);
  if (wait->done) g_source_remove(timer);
  g_main_loop_unref(wait->loop);
  wait->loop = nullptr;
  return std::move(wait->text);
}

}  // namespace

// The text and state of one copy, held by offer_ and by the OfferRef given to GTK, so either side
// can let go first.
struct GtkTextClipboard::Offer {
  SecretString text;
  bool oneShot = false;
  bool ours = true;  // false once another client took the clipboard or we withdrew it
};

namespace {

struct OfferRef {
  std::shared_ptr<GtkTextClipboard::Offer> offer;
};

void serve(::GtkClipboard* board, GtkSelectionData* data, guint info, gpointer user) {
  auto& offer = static_cast<OfferRef*>(user)->offer;
  if (!offer->ours) return;
  // Answering the hint returns before the one-shot step, so a program that asks only for the hint
  // doesn't use up the single paste.
  if (info == kHintInfo) {
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>("secret"), 6);
    return;
  }
  const std::string& text = offer->text.view();
  gtk_selection_data_set_text(data, text.c_str(), static_cast<gint>(text.size()));
  if (offer->oneShot) {
    // The first paste took it: withdraw once this request is answered.
    offer->ours = false;
    // Clearing right here would run forget, which deletes the OfferRef that serve is still using.
    g_idle_add(
        [](gpointer b) -> gboolean {
          gtk_clipboard_clear(static_cast<::GtkClipboard*>(b));
          return G_SOURCE_REMOVE;
        },
        board);
  }
}

void forget(::GtkClipboard*, gpointer user) {
  auto* ref = static_cast<OfferRef*>(user);
  ref->offer->ours = false;
  wipe(ref->offer->text.mutableValue());
  delete ref;
}

}  // namespace

GtkTextClipboard::GtkTextClipboard() = default;
GtkTextClipboard::~GtkTextClipboard() = default;

bool GtkTextClipboard::setSecretText(SecretString text, bool oneShot) {
  return onMain([this, &text, oneShot] {
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gtk_target_list_add(list, gdk_atom_intern_static_string(kHintTarget), 0, kHintInfo);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    auto offer = std::make_shared<Offer>(Offer{std::move(text), oneShot, true});
    auto* ref = new OfferRef{offer};
    const bool set = gtk_clipboard_set_with_data(clipboard(GDK_SELECTION_CLIPBOARD), targets,
                                                 static_cast<guint>(count), serve, forget, ref);
    gtk_target_table_free(targets, count);
    if (!set) {
      // GTK ignores the callbacks when setting fails, so forget won't run to free this.
      delete ref;
      return false;
    }
    // GTK has already called forget for the previous copy by now, which wiped its text.
    offer_ = offer;
    return true;
  });
}

std::optional<SecretString> GtkTextClipboard::readText() {
  return onMain([this]() -> std::optional<SecretString> {
    if (offer_ && offer_->ours) return SecretString(std::string(offer_->text.view()));
    return waitForText(GDK_SELECTION_CLIPBOARD);
  });
}

void GtkTextClipboard::clear() {
  onMain([this] {
    ::GtkClipboard* board = clipboard(GDK_SELECTION_CLIPBOARD);
    if (offer_ && offer_->ours) {
      gtk_clipboard_clear(board);
    } else {
      // Another client serves the same text (a clipboard manager took it over): empty it.
      gtk_clipboard_set_text(board, "", 0);
    }
    offer_.reset();
    // onMain passes the result through promise::set_value(value), which a void job couldn't use.
    return 0;
  });
}

std::optional<SecretString> GtkTextClipboard::readSelection() {
  return onMain([] { return waitForText(GDK_SELECTION_PRIMARY); });
}

}  // namespace obelin::quick::clipboard
