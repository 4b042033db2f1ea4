// The replacing writer's clean-up of earlier writes killed before their rename: only
// plain files of this user under the exact temporary name, whose writer is gone; and a
// set of files replaced all or none.
#include "lib/safe_write.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

// Every name in `dir` with its content ("<dir>" for a directory, "-> T" for a link).
std::map<std::string, std::string> listing(const fs::path& dir) {
  std::map<std::string, std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string what = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string()
                       : e.is_directory() ? "<dir>"
                                          : std::string(std::istreambuf_iterator<char>(std::ifstream(e.path()).rdbuf()), {});
    names[e.path().filename().string()] = what;
  }
  return names;
}

// Older outputs, a link planted at one name and a file the set does not name.
void plant_old_outputs(const fs::path& dir) {
  std::ofstream(dir / "x.csv") << "old csv\n";
  std::ofstream(dir / "victim") << "victim\n";
  fs::create_symlink("victim", dir / "x.html");
  fs::permissions(dir / "x.csv", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SafeWriteTest, ASetIsReplacedWholeAndWhatItReplacedGoes) {
  plant_old_outputs(dir);
  struct stat before {};
  ASSERT_EQ(::stat((dir / "x.csv").c_str(), &before), 0);
  std::size_t failed = 99;
  ASSERT_EQ(zt::write_files_safely({{(dir / "x.csv").string(), "new csv\n"},
                                    {(dir / "x.svg").string(), "<svg/>"},
                                    {(dir / "x.html").string(), "<html/>"}},
                                   failed),
            0);
  const std::map<std::string, std::string> want{
      {"x.csv", "new csv\n"}, {"x.svg", "<svg/>"}, {"x.html", "<html/>"}, {"victim", "victim\n"}};
  EXPECT_EQ(listing(dir), want);  // no temporary or kept file stays
  struct stat after {};
  ASSERT_EQ(::stat((dir / "x.csv").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_FALSE(fs::is_symlink(dir / "x.html"));
}

// A failure in either round leaves every name as it was: a replaced file is the same file
// again (its inode), a new one is gone, and nothing of the set's own stays behind.
TEST_F(SafeWriteTest, ASetThatFailsLeavesEveryFileAsItWas) {
  struct Case {
    const char* what;
    const char* in_the_way;  // a directory under this name
    std::size_t failed;
    int status;
  };
  const Case cases[] = {
      {"the last rename", "x.svg", 3, EISDIR},
      {"the first round", "", 3, ENOENT},  // x.svg's directory does not exist
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directory(dir);
    plant_old_outputs(dir);
    if (*c.in_the_way != '\0') fs::create_directory(dir / c.in_the_way);
    const auto before = listing(dir);
    struct stat old {};
    ASSERT_EQ(::stat((dir / "x.csv").c_str(), &old), 0);
    const fs::path svg = *c.in_the_way != '\0' ? dir / "x.svg" : dir / "none" / "x.svg";
    std::size_t failed = 99;
    EXPECT_EQ(zt::write_files_safely({{(dir / "x.csv").string(), "new csv\n"},
                                      {(dir / "x.html").string(), "<html/>"},
                                      {(dir / "x.txt").string(), "new\n"},
                                      {svg.string(), "<svg/>"}},
                                     failed),
              c.status);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(listing(dir), before);
    struct stat now {};
    ASSERT_EQ(::stat((dir / "x.csv").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_TRUE(fs::is_symlink(dir / "x.html"));
  }
}

}  // namespace
