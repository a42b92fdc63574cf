/*
 * Drives the Quick Access commands against a fake desktop, shell and clipboard with prepared vault
 * answers. A test opens Quick Access over a window, which becomes the target, queues what the
 * vault will say, sends a command, then compares the reply, the typed steps, the focus and the
 * visible windows. A table covers the failure messages, and the tests after it cover typing,
 * search, the choice of target and capture. Answers have to be queued before the command that
 * needs them. The afterStep hook runs between typed steps, which is where tests interfere with a
 * fill in progress.
 */
#include "quick_fixture.h"

namespace obelin::quick {
namespace {

using shell::CommandResult;
using testing_support::QuickFixture;
using Err = std::unexpected<std::string>;

const std::string kSwitch =
    "Switch to the app you want to fill, then press Ctrl+Shift+\\ again. (You can still copy.)";

// One row of the failure table. `situation` is printed on failure and also becomes the test's
// name, so it must differ from row to row. `setUp` runs on a freshly built fixture, before the
// command is sent.
struct FailureCase {
  const char* situation;
  std::function<void(QuickFixture&)> setUp;
  const char* command;
  Json args;
  std::string message;
  // Last and with a default, so a row mentions it only when the command comes from a window other
  // than Quick Access.
  const char* window = "quick";
};

// The mode is passed on unchecked, which lets a row send an invalid one such as "Login".
Json fill(const char* mode, bool submit = false) {
  return {{"itemId", "i1"}, {"mode", mode}, {"submit", submit}};
}

void overNotes(QuickFixture& f) {
  f.openOver(f.notes);
}

// Makes Notes the target and queues the vault's reply to the credentials request that a fill or
// copy will make.
void login(QuickFixture& f, Json credentials) {
  overNotes(f);
  f.answer("credentials", std::move(credentials));
}

// Deriving from the fixture gives each row its own app, desktop and clipboard, so a row can break
// them without affecting the next.
class FailureTable : public QuickFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTable, AnswersTheMessageAndKeepsTheTarget) {
  const FailureCase& c = GetParam();
  c.setUp(*this);
  // Read after setUp, which is what creates the target. In rows without one, both sides of the
  // later comparison are empty.
  const auto before = app.quick().target();
  EXPECT_EQ(call(c.command, c.window, c.args), Err(c.message)) << c.situation;
  EXPECT_EQ(app.quick().target(), before) << c.situation;
}

// Includes a one-time code, which a login fill must leave out: the tests below expect only "ada"
// and "pw" to be typed. At namespace scope the lambdas in the table can use it without a capture.
const Json kBoth = {{"username", "ada"}, {"password", "pw"}, {"totp", "123456"}};

INSTANTIATE_TEST_SUITE_P(
    EveryMessage, FailureTable,
    ::testing::Values(
        FailureCase{"called from the vault window", overNotes, "quick_fill", fill("login"),
                    "not allowed", "main"},
        FailureCase{"mode with a capital letter", overNotes, "quick_fill", fill("Login"),
                    "unknown fill"},
        FailureCase{"identity key not known",
                    overNotes,
                    "quick_fill_field",
                    {{"itemId", "i1"}, {"key", "nickname"}},
                    "unknown field"},
        FailureCase{"copy field not known",
                    [](QuickFixture& f) { login(f, kBoth); },
                    "quick_copy",
                    {{"itemId", "i1"}, {"field", "notes"}},
                    "unknown field"},
        FailureCase{"fill without a target", [](QuickFixture&) {}, "quick_fill", fill("login"),
                    kSwitch},
        FailureCase{"identity fill without a target",
                    [](QuickFixture&) {},
                    "quick_fill_field",
                    {{"itemId", "i1"}, {"key", "email"}},
                    kSwitch},
        FailureCase{"capture without a target",
                    [](QuickFixture&) {},
                    "quick_capture",
                    {},
                    "Open Quick Access over the app where the text is selected."},
        FailureCase{"main thread gone",
                    [](QuickFixture& f) {
                      overNotes(f);
                      // Closed only after opening, so the command finds a valid target but no main
                      // thread to work on.
                      f.shell.closed = true;
                    },
                    "quick_fill", fill("login"), "Obelin is shutting down"},
        FailureCase{"vault answer not an object", [](QuickFixture& f) { login(f, Json::array()); },
                    "quick_fill", fill("login"), "Obelin sent an unexpected answer"},
        FailureCase{"login without username or password",
                    [](QuickFixture& f) {
                      // An empty username counts as missing, and a one-time code alone isn't
                      // enough for a login.
                      login(f, {{"username", ""}, {"totp", "1"}});
                    },
                    "quick_fill", fill("login"), "This item has no username or password"},
        FailureCase{"username missing",
                    [](QuickFixture& f) {
                      login(f, {{"password", "p"}});
                    },
                    "quick_fill", fill("username"), "This item has no username"},
        FailureCase{"password not a string",
                    [](QuickFixture& f) {
                      // The number isn't turned into the text "5"; a value of the wrong type is
                      // treated as absent.
                      login(f, {{"password", 5}});
                    },
                    "quick_fill", fill("password"), "This item has no password"},
        FailureCase{"no one-time code",
                    [](QuickFixture& f) {
                      login(f, {{"password", "p"}});
                    },
                    "quick_fill", fill("totp"), "This item has no one-time code"},
        FailureCase{"identity field empty",
                    [](QuickFixture& f) {
                      overNotes(f);
                      // An empty value is refused like a missing one, so the fill doesn't report
                      // success after typing nothing.
                      f.answer("field", {{"value", ""}});
                    },
                    "quick_fill_field",
                    {{"itemId", "i1"}, {"key", "email"}},
                    "This identity has no value for that field"},
        FailureCase{"identity field of two lines, for typing",
                    [](QuickFixture& f) {
                      overNotes(f);
                      // Typed out, the line break would reach the app as a Return key, so the
                      // reply points to copying instead.
                      f.answer("field", {{"value", "1 Main St\nSpringfield"}});
                    },
                    "quick_fill_field",
                    {{"itemId", "i1"}, {"key", "address"}},
                    "That field has more than one line; copy it instead."},
        FailureCase{"typing job ends abnormally",
                    [](QuickFixture& f) {
                      login(f, kBoth);
                      // An exception during typing has to come back as an ordinary error reply and
                      // not escape from the command.
                      f.desktop->throwOnType = true;
                    },
                    "quick_fill", fill("login"), "Typing failed"},
        FailureCase{"clipboard refuses",
                    [](QuickFixture& f) {
                      login(f, kBoth);
                      f.clipboard->fails = true;
                    },
                    "quick_copy",
                    {{"itemId", "i1"}, {"field", "password"}},
                    "Couldn't use the clipboard"},
        FailureCase{"capture from a target without a process",
                    [](QuickFixture& f) {
                      // Built by hand with nothing but a name, because opening over a window would
                      // also record that window's process.
                      typing::TargetApp gone;
                      gone.name = "Notes";
                      f.app.quick().setTarget(gone);
                    },
                    "quick_capture",
                    {},
                    "Notes isn't open anymore"},
        FailureCase{"capture of a selection the target doesn't own",
                    [](QuickFixture& f) {
                      overNotes(f);
                      // The selection has text but belongs to process 777, not to Notes. Having
                      // text isn't enough: its owner must be the target.
                      f.desktop->selectionOwner = 777;
                      f.clipboard->selection = "codes";
                    },
                    "quick_capture",
                    {},
                    "Select the text in Notes first, then open Quick Access again."},
        FailureCase{"vault error passes unchanged",
                    [](QuickFixture& f) {
                      overNotes(f);
                      // Queues an error in place of an answer; its text must reach the caller word
                      // for word.
                      f.fail("credentials", "Obelin is locked");
                    },
                    "quick_fill", fill("login"), "Obelin is locked"},
        FailureCase{"target window gone",
                    [](QuickFixture& f) {
                      overNotes(f);
                      f.answer("credentials", kBoth);
                      // The window disappears after it has become the target, so the fill must
                      // look at it again and not rely on what was recorded at opening. The
                      // credentials are queued, so they can't be the cause of the failure.
                      f.desktop->setFacts(f.notes, [](auto& w) { w.exists = false; });
                    },
                    "quick_fill", fill("login"), "Notes isn't open anymore"},
        FailureCase{"window manager refuses the switch",
                    [](QuickFixture& f) {
                      login(f, kBoth);
                      // Set after opening, so it is the switch back to Notes that is refused.
                      f.desktop->refuseActivation = true;
                    },
                    "quick_fill", fill("login"), "Couldn't switch back to Notes"},
        FailureCase{"password with a tab, refused while Quick Access shows",
                    [](QuickFixture& f) {
                      // A login fill presses Tab itself to get from username to password, so a tab
                      // within the password would move the focus halfway through it.
                      login(f, {{"password", "a\tb"}});
                    },
                    "quick_fill", fill("login"),
                    "This login's password contains a line break, tab or other control "
                    "character. Obelin won't type it, because the app would get it as a key "
                    "press (like Return or Tab). Copy it instead."},
        FailureCase{"character the keyboard can't produce",
                    [](QuickFixture& f) {
                      // The bytes C3 A5 are the UTF-8 form of U+00E5, the character made
                      // untypeable on the next line. The username can be typed, so the message has
                      // to name the password.
                      login(f, {{"username", "ada"}, {"password", "p\xC3\xA5"}});
                      f.desktop->untypeable.insert(U'\u00E5');
                    },
                    "quick_fill", fill("login"),
                    "Obelin can't type this password faithfully with the current keyboard "
                    "layout. Copy it instead."},
        FailureCase{"injection refused",
                    [](QuickFixture& f) {
                      login(f, kBoth);
                      // Unlike throwOnType above, this is a failure reported by the injection
                      // itself, and it has its own message.
                      f.desktop->injectionFails = true;
                    },
                    "quick_fill", fill("login"),
                    "Typing was interrupted. Check the app and try again."}),
    [](const auto& testCase) {
      // Test names may hold only letters, digits and underscores, so "no one-time code" becomes
      // "no_one_time_code". Two situations that differ only in punctuation would clash.
      std::string name = testCase.param.situation;
      // The cast matters because isalnum is undefined for negative char values.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(QuickFixture, ALoginWithSubmitIsTypedIntoTheTargetAndQuickAccessStaysHidden) {
  login(*this, kBoth);
  EXPECT_TRUE(shell.isVisible("quick"));
  EXPECT_EQ(quick("quick_fill", fill("login", true)), Json(nullptr));
  // Tab separates the two fields, and Enter comes last, only because submit was set.
  EXPECT_EQ(desktop->typed(), (std::vector<std::string>{"text:ada", "tab", "text:pw", "enter"}));
  EXPECT_FALSE(shell.isVisible("quick"));
  // The target outlives a successful fill, so another one can follow.
  EXPECT_TRUE(app.quick().target().has_value());
}

TEST_F(QuickFixture, APasswordWithoutUsernameIsTypedWithoutTab) {
  login(*this, {{"username", ""}, {"password", "pw"}});
  EXPECT_EQ(quick("quick_fill", fill("login", true)), Json(nullptr));
  // The empty username is skipped together with its Tab, so the password goes into the field that
  // already has the focus.
  EXPECT_EQ(desktop->typed(), (std::vector<std::string>{"text:pw", "enter"}));
}

TEST_F(QuickFixture, AFailedFillShowsQuickAccessAgain) {
  login(*this, kBoth);
  // Here the switch isn't refused, but Notes is not in front afterwards. The controller must check
  // that before the first key and bring Quick Access back with the error.
  desktop->loseFocusAfterSwitch = true;
  const auto other = desktop->addWindow(5000, "Other", "Elsewhere");
  desktop->setFront(other);
  EXPECT_EQ(quick("quick_fill", fill("login")),
            Err("Notes didn't come back to the front, so nothing was typed."));
  EXPECT_TRUE(shell.isVisible("quick"));
  EXPECT_TRUE(shell.isFocused("quick"));
  EXPECT_TRUE(desktop->typed().empty());
}

TEST_F(QuickFixture, AFocusChangeBetweenStepsStopsTyping) {
  login(*this, kBoth);
  const auto other = desktop->addWindow(5000, "Other", "Elsewhere");
  // Moves the focus right after the username. The controller has to notice before its next step,
  // so neither the Tab, the password nor Enter goes to the other window.
  desktop->afterStep = [&](const std::string& step) {
    if (step == "text:ada") desktop->setFront(other);
  };
  EXPECT_EQ(quick("quick_fill", fill("login", true)),
            Err("The focused app changed. Typing stopped; check the app before trying again."));
  EXPECT_EQ(desktop->typed(), std::vector<std::string>{"text:ada"});
}

TEST_F(QuickFixture, ASecondFillWhileOneTypesFailsAtOnce) {
  login(*this, kBoth);
  CommandResult second;
  // Starts the second fill from within the first one's typing, so the two surely overlap. The
  // first can't go on until this hook returns; a second fill that waited for it would be stuck,
  // hence the time limit. The filter on "text:ada" makes this happen once.
  desktop->afterStep = [&](const std::string& step) {
    if (step != "text:ada") return;
    const auto start = std::chrono::steady_clock::now();
    second = quick("quick_fill", fill("password"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  };
  EXPECT_EQ(quick("quick_fill", fill("login")), Json(nullptr));
  EXPECT_EQ(second, Err("Another fill is in progress. Try again when it finishes."));
}

TEST_F(QuickFixture, HeldModifiersDelayTypingUntilReleased) {
  login(*this, kBoth);
  desktop->setModifiersHeld(true);
  const auto start = std::chrono::steady_clock::now();
  // Released from another thread because quick() doesn't return until the fill is over.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    desktop->setModifiersHeld(false);
  });
  std::chrono::steady_clock::time_point firstKey;
  desktop->afterStep = [&](const std::string& step) {
    if (step == "text:ada") firstKey = std::chrono::steady_clock::now();
  };
  EXPECT_EQ(quick("quick_fill", fill("login")), Json(nullptr));
  release.join();
  // `start` is taken before the thread begins its 400 ms sleep, so an earlier first key would mean
  // typing while the modifiers were still held.
  EXPECT_GE(firstKey - start, std::chrono::milliseconds(400));
}

TEST_F(QuickFixture, AnIdentityFieldIsTypedAloneAndOnlyIdentityKeysAreAsked) {
  openOver(notes);
  answer("field", {{"value", "ada@example.org"}});
  EXPECT_EQ(quick("quick_fill_field", {{"itemId", "id1"}, {"key", "email"}}), Json(nullptr));
  EXPECT_EQ(desktop->typed(), std::vector<std::string>{"text:ada@example.org"});
  // The caller sends only itemId and key; oneLine is added on the way to the vault.
  EXPECT_EQ(sent("field").back(), (Json{{"itemId", "id1"}, {"key", "email"}, {"oneLine", true}}));
}

TEST_F(QuickFixture, SearchSendsTheTrimmedCappedQueryWithTheTarget) {
  openOver(notes);
  answer("search", Json::array({{{"id", "x"}}}));
  // Trimming comes before the cap: 254 characters become 250, then 200. Capping first would keep
  // the two leading spaces and leave only 198 letters.
  std::string longQuery = "  " + std::string(250, 'a') + "  ";
  EXPECT_EQ(quick("quick_search", {{"query", longQuery}}), Json::array({{{"id", "x"}}}));
  const Json payload = sent("search").back();
  EXPECT_EQ(payload["query"], std::string(200, 'a'));
  EXPECT_EQ(payload["includeUsername"], true);
  EXPECT_EQ(
      payload["app"],
      (Json{
          {"name", "Notes"}, {"bundleId", nullptr}, {"exe", "notes"}, {"title", "Shopping list"}}));
}

TEST_F(QuickFixture, WithoutATargetSearchCarriesNoAppAndCopyStillWorks) {
  desktop->setFront(0);
  shell::onQuickShortcut(app, true);
  EXPECT_EQ(quick("quick_context"), (Json{{"app", nullptr}}));
  answer("search", Json::array());
  quick("quick_search", {{"query", "x"}});
  // Without a target the key is left out of the search entirely, while quick_context above reports
  // it as null.
  EXPECT_FALSE(sent("search").back().contains("app"));
  answer("credentials", kBoth);
  EXPECT_EQ(quick("quick_copy", {{"itemId", "i1"}, {"field", "username"}}), Json(nullptr));
  EXPECT_EQ(clipboard->text(), "ada");
}

TEST_F(QuickFixture, NeverATargetDesktopDockOrObelinItself) {
  const auto dock = desktop->addWindow(6000, "Panel", "panel");
  desktop->setFacts(dock, [](auto& w) { w.neverTarget = true; });
  // A window of Obelin's own process must not become the target, even when it is the one in front.
  const auto own = desktop->addWindow(typing::FakeDesktop::ownPid(), "Obelin", "Obelin");
  for (auto window : {dock, own}) {
    openOver(window);
    EXPECT_EQ(quick("quick_context"), (Json{{"app", nullptr}})) << window;
  }
}

TEST_F(QuickFixture, TheShortcutTogglesAndRestoresTheTarget) {
  openOver(notes);
  EXPECT_TRUE(shell.isVisible("quick"));
  const auto events = shell.events();
  // Opening ends with an event that carries the new target, so the page can show it without
  // asking.
  EXPECT_EQ(events.back().name, "quick:context");
  EXPECT_EQ(events.back().payload["app"]["name"], "Notes");
  desktop->setFront(0);  // Quick Access itself is in front
  shell::onQuickShortcut(app, true);
  EXPECT_FALSE(shell.isVisible("quick"));
  EXPECT_EQ(desktop->foregroundWindow(), notes);
  // The flag tells a press from a release. If releases counted as well, a single keystroke would
  // toggle twice.
  shell::onQuickShortcut(app, false);  // a release does nothing
  EXPECT_FALSE(shell.isVisible("quick"));
}

TEST_F(QuickFixture, FromTheTrayTheFirstAppWindowDownTheOrderIsTheTarget) {
  const auto hidden = desktop->addWindow(7000, "Mail", "Inbox");
  // The minimised window and the tool window are both passed over, which leaves Notes as the
  // target even though nothing is in front.
  desktop->setFacts(hidden, [](auto& w) { w.minimized = true; });
  const auto tool = desktop->addWindow(7001, "Tool", "Palette");
  desktop->setFacts(tool, [](auto& w) { w.toolWindow = true; });
  desktop->setFront(0);
  shell::openQuickAccessFromTray(app);
  EXPECT_EQ(quick("quick_context")->at("app").at("name"), "Notes");
}

TEST_F(QuickFixture, HideWithRestoreGivesTheFocusBack) {
  openOver(notes);
  desktop->setFront(0);
  EXPECT_EQ(quick("quick_hide", {{"restore", true}}), Json(nullptr));
  EXPECT_FALSE(shell.isVisible("quick"));
  EXPECT_EQ(desktop->foregroundWindow(), notes);
  // `restore` has to be a boolean: the string "yes" gives an error and isn't read as true.
  EXPECT_EQ(quick("quick_hide", {{"restore", "yes"}}).has_value(), false);
}

TEST_F(QuickFixture, OpenMainHidesQuickAccessAndShowsTheVault) {
  openOver(notes);
  // Hidden and minimised at first, so the command has to show, restore and focus the window to
  // pass.
  shell.setState("main", {.visible = false, .minimized = true});
  EXPECT_EQ(quick("quick_open_main"), Json(nullptr));
  EXPECT_FALSE(shell.isVisible("quick"));
  const auto main = shell.state("main");
  EXPECT_TRUE(main.visible && main.focused && !main.minimized);
}

TEST_F(QuickFixture, CaptureOffersTheTargetsSelectionToTheVault) {
  openOver(notes);
  // The selection now belongs to the process that counts as the target's, in contrast to the 777
  // row in the table.
  desktop->selectionOwner = 4242;
  clipboard->selection = "abcd-1234\nefgh-5678\nijkl-9012\nmnop-3456";
  answer("captureOffer", {{"status", "saved"}, {"title", "Notes"}});
  EXPECT_EQ(quick("quick_capture"), (Json{{"status", "saved"}, {"title", "Notes"}}));
  const Json offer = sent("captureOffer").back();
  // The offer carries "notes" as bundleId, whereas a search for the same window sends it as exe
  // and leaves bundleId null.
  EXPECT_EQ(offer["app"], (Json{{"name", "Notes"}, {"bundleId", "notes"}}));
  EXPECT_TRUE(shell.isVisible("main"));
  EXPECT_FALSE(shell.isVisible("quick"));
}

}  // namespace
}  // namespace obelin::quick
