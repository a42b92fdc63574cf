/*
 * Runs setup against the fake shell and checks the tray, the shortcut, the quick window and the
 * browser registration it leaves behind. The menu actions, the shortcut handler, the accelerator
 * translation and the content policy are then tested without running setup. Tests that do run it
 * use SetupFixture, which points OBELIN_DATA_DIR at a scratch folder.
 */
#include "accelerator.h"
#include "content_policy.h"
#include "quick_entry_points.h"
#include "setup.h"
#include "shell_fixture.h"
#include "tray_menu.h"

namespace obelin::shell {
namespace {

using SetupAndTray = testing_support::AppFixture;

// Browser registration and the pipe server's token go to a scratch folder. It is a base
// before the application, so it is removed only after the application has ended: the pipe
// server writes its token there from another thread.
struct ScratchDataDir {
  // dir is declared further down but is initialised before this body runs, so its path is ready
  // here.
  ScratchDataDir() { setenv("OBELIN_DATA_DIR", dir.c_str(), 1); }
  ~ScratchDataDir() {
    unsetenv("OBELIN_DATA_DIR");
    std::filesystem::remove_all(dir);
  }
  // A copy's destructor would unset the variable and delete the folder while the original still
  // uses them.
  ScratchDataDir(const ScratchDataDir&) = delete;
  ScratchDataDir& operator=(const ScratchDataDir&) = delete;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("obelin-setup-" + std::to_string(getpid()));
};

// Bases are built left to right and destroyed in reverse, so swapping these two would build the
// application before the variable is set.
struct SetupFixture : ScratchDataDir, SetupAndTray {};

TEST_F(SetupFixture, BuildsTrayStickyQuickWindowShortcutAndRegistration) {
  ASSERT_TRUE(runSetup(app).has_value());
  ASSERT_EQ(shell.trayItems.size(), 5u);
  EXPECT_EQ(shell.trayItems[1].text, "Quick Access");
  EXPECT_EQ(shell.trayItems[1].accelerator, "CmdOrCtrl+Shift+\\");
  EXPECT_TRUE(shell.trayItems[3].id.empty());
  EXPECT_EQ(shell.trayItems[4].text, "Quit Obelin");
  EXPECT_EQ(shell.shortcut, "CmdOrCtrl+Shift+\\");
  EXPECT_TRUE(shell.state("quick").allWorkspaces);
  EXPECT_TRUE(std::filesystem::exists(dir / "NativeMessagingHosts" / "app.obelin.desktop.json"));
}

TEST_F(SetupFixture, TrayFailureEndsSetupShortcutFailureDoesNot) {
  // A key combination that is taken costs only a line on stderr; setup still succeeds.
  shell.shortcutFailure = "another program holds the key combination";
  testing::internal::CaptureStderr();
  EXPECT_TRUE(runSetup(app).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "obelin: couldn't register the Quick Access shortcut CmdOrCtrl+Shift+\\: "
            "another program holds the key combination\n");

  FakeShell other;
  other.trayFailure = "no tray";
  App second(other);
  EXPECT_FALSE(runSetup(second).has_value());
}

TEST_F(SetupAndTray, MenuActions) {
  // Starts hidden, minimised and unfocused, so "open" has to change all three.
  shell.setState("main",
                 {.visible = false, .minimized = true, .focused = false, .allWorkspaces = false});
  onTrayMenu(app, "open");
  const auto main = shell.state("main");
  EXPECT_TRUE(main.visible);
  EXPECT_FALSE(main.minimized);
  EXPECT_TRUE(main.focused);

  onTrayMenu(app, "quick");
  EXPECT_TRUE(shell.isVisible("quick"));
  ASSERT_FALSE(shell.events().empty());
  EXPECT_EQ(shell.events().back().name, "quick:context");

  // An unknown id must not end the application; the exit status stays unset until "quit".
  onTrayMenu(app, "nothing");
  EXPECT_FALSE(shell.exitStatus.has_value());
  onTrayMenu(app, "quit");
  EXPECT_EQ(shell.exitStatus, 0);
}

// The flag is true for a press. If releases acted too, letting go of the keys would undo the
// toggle.
TEST_F(SetupAndTray, ShortcutActsOnPressOnlyAndToggles) {
  onQuickShortcut(app, false);
  EXPECT_FALSE(shell.isVisible("quick"));
  onQuickShortcut(app, true);
  EXPECT_TRUE(shell.isVisible("quick"));
  onQuickShortcut(app, true);
  EXPECT_FALSE(shell.isVisible("quick"));
}

// A modifier it does not know or a missing key gives nullopt, not a partial accelerator.
TEST(Accelerator, TranslatesToGtk) {
  EXPECT_EQ(toGtkAccelerator("CmdOrCtrl+Shift+\\"), "<Control><Shift>backslash");
  EXPECT_EQ(toGtkAccelerator("Alt+K"), "<Alt>k");
  EXPECT_EQ(toGtkAccelerator("Ctrl+F5"), "<Control>F5");
  EXPECT_EQ(toGtkAccelerator("Hyper+\\"), std::nullopt);
  EXPECT_EQ(toGtkAccelerator("Ctrl+"), std::nullopt);
}

TEST(ContentPolicy, LocksDownScriptsAndAllowsAnySyncServer) {
  const std::string policy = contentSecurityPolicy();
  EXPECT_TRUE(policy.starts_with("base-uri 'none'; connect-src 'self' "));
  // The spaces around https: make it match as a source of its own, not as the start of a longer
  // address.
  for (const char* part :
       {"script-src 'self'", "object-src 'none'", "frame-ancestors 'none'", "default-src 'self'",
        "img-src 'self' data: blob:", "style-src 'self' 'unsafe-inline'",
        " https: ", "http://127.0.0.1:*", "http://localhost:*", "http://[::1]:*"}) {
    EXPECT_NE(policy.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace obelin::shell
