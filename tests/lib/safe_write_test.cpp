// The replacing writer's clean-up of earlier writes killed before their rename: only
// plain files of this user under the exact temporary name, whose writer is gone.
#include "lib/safe_write.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The id of a process that has ended and been waited for.
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

void make_file(const fs::path& path, long age_seconds) {
  std::ofstream(path) << "half a file\n";
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
}

struct SafeWriteTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    char name[] = "/tmp/safe-write-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(SafeWriteTest, LeftoversOfGoneWritersGoAndNothingElse) {
  const std::string gone = std::to_string(ended_process());
  const std::string live = std::to_string(::getppid());
  struct Case {
    std::string name;
    long age;      // seconds since it was last written
    bool removed;
  };
  const Case cases[] = {
      {".RC1.ZCI." + gone + ".a1B2c3", 60, true},
      {".RC1.ZCI." + gone + ".Zz09aa", 11, true},
      {".RC1.ZCI." + gone + ".a1B2c4", 0, false},         // may be a writer that looks gone
      {".RC1.ZCI." + live + ".a1B2c3", 3600, false},      // its writer may still be at it
      {".RC1.ZCI." + live + ".a1B2c5", 2 * 86400, true},  // no write takes so long: id reused
      {".RC1.ZCI." + gone + ".a1B2c", 60, false},         // not the name exactly
      {".RC1.ZCI." + gone + ".a1B2c3d", 60, false},
      {".RC1.ZCI." + gone + ".a1B2c~", 60, false},
      {".RC1.ZCI.0" + gone + ".a1B2c3", 60, false},
      {".RC1.ZCI.x" + gone + ".a1B2c3", 60, false},
      {".RC1.ZCI..a1B2c3", 60, false},
      {".RC1.ZCI.a1B2c3", 2 * 86400, false},
      {"RC1.ZCI." + gone + ".a1B2c3", 60, false},
      {".RC2.ZCI." + gone + ".a1B2c3", 60, false},        // another file's
      {".RC1.ZCIX." + gone + ".a1B2c3", 60, false},
  };
  for (const Case& c : cases) make_file(dir / c.name, c.age);
  const fs::path target = dir / "RC1.ZCI";
  ASSERT_EQ(zt::write_file_safely(target.string(), {"new"}), 0);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(SafeWriteTest, LinksDirectoriesAndOtherUsersFilesStay) {
  const std::string gone = std::to_string(ended_process());
  const fs::path elsewhere = dir / "elsewhere";
  make_file(elsewhere, 60);
  const fs::path link = dir / (".A.ZWF." + gone + ".aaaaaa");
  fs::create_symlink(elsewhere, link);
  const fs::path folder = dir / (".A.ZWF." + gone + ".bbbbbb");
  fs::create_directory(folder);
  const fs::path second_name = dir / (".A.ZWF." + gone + ".cccccc");
  fs::create_hard_link(elsewhere, second_name);
  fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(72));
  const fs::path foreign = dir / (".A.ZWF." + gone + ".dddddd");
  make_file(foreign, 60);
  const bool can_give_away = ::geteuid() == 0 && ::chown(foreign.c_str(), 65534, 65534) == 0;
  ASSERT_EQ(zt::write_file_safely((dir / "A.ZWF").string(), {"new"}), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::exists(second_name));
  EXPECT_TRUE(fs::exists(elsewhere));
  EXPECT_EQ(fs::exists(foreign), can_give_away);
}

}  // namespace
