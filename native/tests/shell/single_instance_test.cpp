/*
 * Plays three launches in one process against the same folder: the first becomes primary and
 * listens, the second hands over to it, and the third takes the role once both are gone.
 */
#include "single_instance.h"

#include <gtest/gtest.h>

#include <future>

namespace obelin::shell {
namespace {

namespace fs = std::filesystem;

TEST(SingleInstance, SecondLaunchHandsOverToTheFirst) {
  const fs::path dir = fs::temp_directory_path() / ("obelin-si-" + std::to_string(getpid()));
  fs::create_directories(dir);

  auto first = SingleInstance::acquire(dir);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_EQ((*first)->role(), SingleInstance::Role::Primary);
  std::promise<void> shown;
  // The promise can be set only once, so this callback allows for a single handover.
  ASSERT_TRUE((*first)->listen([&] { shown.set_value(); }).has_value());
  // Masked to the permission bits, the socket must be exactly 0600.
  EXPECT_EQ(fs::status(dir / "app.obelin.desktop.sock").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  auto second = SingleInstance::acquire(dir);
  ASSERT_TRUE(second.has_value());
  ASSERT_EQ((*second)->role(), SingleInstance::Role::Secondary);
  ASSERT_TRUE((*second)->handOver({"--some", "args"}).has_value());
  EXPECT_EQ(shown.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);

  // Once the first is gone, the next launch becomes the first.
  first->reset();
  second->reset();
  auto third = SingleInstance::acquire(dir);
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ((*third)->role(), SingleInstance::Role::Primary);
  // Released before the folder it was acquired on is deleted.
  third->reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace obelin::shell
