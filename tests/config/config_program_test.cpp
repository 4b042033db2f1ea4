// Runs of the configuration program in a scratch directory: screen text, file bytes,
// overwriting, the two builds, and the failure that leaves an old file alone.
#include "config/config_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "config/config_file.h"
#include "tests/config/same_configuration.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps each CR as it stands in the file. A path that cannot be opened gives an empty
// string rather than an error, so callers compare with content that is not empty.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines come from the library's own formatter, so a comparison with this string proves that
// the writer puts them out unchanged with CRLF after each. It does not prove that the lines
// themselves are right.
std::string expected_bytes(bool coprocessor) {
  std::string bytes;
  for (const auto& line : zcfg::format_configuration(zcfg::standard_configuration(coprocessor))) {
    bytes += line + "\r\n";
  }
  return bytes;
}

// Each test runs in a fresh directory of its own; the old working directory comes back after.
class ConfigProgram : public ::testing::Test {
 protected:
  fs::path old_cwd_;
  fs::path dir_;
  std::ostringstream screen_;

  void SetUp() override {
    // Taken before anything is changed, because TearDown has to step out of the scratch directory
    // before it deletes it.
    old_cwd_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "zentacfg_XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so the buffer must be writable and dir_ can
    // be set only after the call. If it fails, the assertion ends SetUp before the working
    // directory moves.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }

  void TearDown() override {
    fs::current_path(old_cwd_);
    // Entries cannot be unlinked from a directory without write permission, and
    // UnwritableDirectoryIsReported takes that permission away, so the owner's rights are added
    // back before the removal.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  // Runs the program once on a new console and returns its status, 0 for success and 1 in the
  // failure tests. The screen text is cleared first, so screen_ holds the output of the latest run
  // alone.
  int run(bool coprocessor) {
    screen_.str("");
    zt::Console con;
    con.screen = &screen_;
    int status = zcfg::run_config_program(con, coprocessor);
    // The console holds back the line end of a finished line until the next record, so the last
    // line has to be closed before screen_ is compared.
    zt::finish_output(con);
    return status;
  }

  // Counts the names directly in the scratch directory, without descending: a link counts as one,
  // and so does a directory with files in it. A temporary file that was not removed would raise
  // the count.
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
};

const char kStandardScreen[] =
    "\n"
    "     ZENTA CONFIGURATION PROGRAM\n"
    "     Version 7_, 1 July 1993\n"
    "     Standard CPU (80286+, no coprocessor)\n"
    "\n"
    "     Configuration program completed\n";

TEST_F(ConfigProgram, WritesTheFileAndReports) {
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(screen_.str(), kStandardScreen);
  std::string bytes = file_bytes("ZENTA.CFG");
  EXPECT_EQ(bytes, expected_bytes(false));
  // The sum is 3936 + 733 = 4669 bytes. It is a fixed number because a change in the formatter
  // would alter both sides of the comparison above and go unseen there.
  EXPECT_EQ(bytes.size(), 48u * 82 + 208 + 344 + 181);
  // 51 lines, each ended by CRLF and by nothing else.
  std::size_t line_ends = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ++line_ends;
      EXPECT_EQ(bytes[i - 1], '\r') << "at byte " << i;
    }
  }
  EXPECT_EQ(line_ends, 51u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

TEST_F(ConfigProgram, WrittenFileReadsBackAsTheStandardContent) {
  ASSERT_EQ(run(true), 0);
  zcfg::Configuration config;
  // The coprocessor build writes under another name, MZENTA.CFG. Going through the reader shows
  // that it accepts what the writer produces and recovers the same fields.
  ASSERT_EQ(zcfg::read_configuration_file("MZENTA.CFG", config), 0);
  expect_same_configuration(config, zcfg::standard_configuration(true));
}

TEST_F(ConfigProgram, RunAgainOrOverAnyOldFileGivesTheSameBytes) {
  ASSERT_EQ(run(false), 0);
  const std::string first = file_bytes("ZENTA.CFG");
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(file_bytes("ZENTA.CFG"), first);
  {
    // The old content is far longer than the 4669 bytes of a good file, so a writer that overwrote
    // without shortening would leave a tail of x's. The inner block closes the stream before the
    // program runs.
    std::ofstream garbage("ZENTA.CFG", std::ios::binary);
    garbage << std::string(20000, 'x') << "\n\n\r\0garbage";
  }
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(file_bytes("ZENTA.CFG"), first);
}

TEST_F(ConfigProgram, BuildsDifferOnlyInTheBanner) {
  ASSERT_EQ(run(true), 0);
  EXPECT_EQ(screen_.str(),
            "\n"
            "     ZENTA CONFIGURATION PROGRAM\n"
            "     Version 7M, 1 July 1993\n"
            "     80286+ CPU, with math coprocessor)\n"
            "\n"
            "     Configuration program completed\n");
  // Both files now lie side by side, since the second run writes ZENTA.CFG and leaves MZENTA.CFG
  // alone.
  ASSERT_EQ(run(false), 0);

  const auto standard = zcfg::format_configuration(zcfg::standard_configuration(false));
  const auto coprocessor = zcfg::format_configuration(zcfg::standard_configuration(true));
  // The first kTextLines lines are the text block, where the banner makes the builds differ; the
  // lines after it must be equal. The index starts at 0, so the message adds 1.
  for (int i = zcfg::kTextLines; i < zcfg::kFileLines; ++i) EXPECT_EQ(standard[i], coprocessor[i]) << "line " << i + 1;
  EXPECT_NE(file_bytes("ZENTA.CFG"), file_bytes("MZENTA.CFG"));

  const auto plain_standard = zcfg::standard_text_block(false);
  const auto plain_coprocessor = zcfg::standard_text_block(true);
  // kFirstBannerLine counts from 1, so the lines before the banner have the indexes 0 to
  // kFirstBannerLine - 2.
  for (int i = 0; i < zcfg::kFirstBannerLine - 1; ++i) EXPECT_EQ(plain_standard[i], plain_coprocessor[i]) << "line " << i + 1;
  EXPECT_NE(plain_standard, plain_coprocessor);
  // The banner lines are joined so that the searches below do not depend on which line holds a
  // phrase.
  std::string banner_standard, banner_coprocessor;
  for (int i = zcfg::kFirstBannerLine - 1; i < zcfg::kFirstBannerLine - 1 + zcfg::kBannerLines; ++i) {
    banner_standard += plain_standard[i];
    banner_coprocessor += plain_coprocessor[i];
  }
  EXPECT_NE(banner_standard.find("Version 7_, 1 July 1993"), std::string::npos);
  EXPECT_NE(banner_standard.find("Standard CPU (80286+, no coprocessor)"), std::string::npos);
  EXPECT_NE(banner_coprocessor.find("Version 7M, 1 July 1993"), std::string::npos);
  EXPECT_NE(banner_coprocessor.find("80286+ CPU, with math coprocessor)"), std::string::npos);
  EXPECT_NE(banner_coprocessor.find("MZENTA"), std::string::npos);
  EXPECT_NE(banner_standard.find("hel"), std::string::npos);
  EXPECT_NE(banner_standard.find("exi"), std::string::npos);
}

// The failure screen, with the cause of the failure on the last line.
std::string failed_screen(const std::string& cause) {
  // The name in the last line is fixed, so this text fits only runs of the standard build.
  return "\n"
         "     ZENTA CONFIGURATION PROGRAM\n"
         "     Version 7_, 1 July 1993\n"
         "     Standard CPU (80286+, no coprocessor)\n"
         "\n"
         "  Error opening .CFG file for writing...Configuration cancelled\n"
         "  ZENTA.CFG: " + cause + "\n";
}

TEST_F(ConfigProgram, FileThatCannotBeReplacedIsReportedAndKept) {
  // A directory of the file's name cannot be replaced, whoever runs the test.
  fs::create_directory("ZENTA.CFG");
  // The file inside keeps the directory from being empty and shows afterwards that its content was
  // not touched.
  std::ofstream("ZENTA.CFG/inside") << "kept";
  EXPECT_EQ(run(false), 1);
  EXPECT_EQ(screen_.str(), failed_screen("Is a directory"));
  EXPECT_EQ(file_bytes("ZENTA.CFG/inside"), "kept");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ConfigProgram, ReadOnlyFileIsReportedAndKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  std::ofstream("ZENTA.CFG") << "old content";
  // Only the file is read-only. The directory still allows a rename over it, so the refusal has to
  // come from the file's own mode.
  fs::permissions("ZENTA.CFG", fs::perms::owner_read, fs::perm_options::replace);
  EXPECT_EQ(run(false), 1);
  EXPECT_EQ(screen_.str(), failed_screen("Permission denied"));
  EXPECT_EQ(file_bytes("ZENTA.CFG"), "old content");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ConfigProgram, UnwritableDirectoryIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  // Read and execute rights still let the program look up names here, but no entry can be created.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  EXPECT_EQ(run(false), 1);
  EXPECT_EQ(screen_.str(), failed_screen("Permission denied"));
}

// Calls the writer directly: it returns the errno value itself, which the program turns into
// status 1 and a cause on the screen.
TEST(ConfigFileWriter, DirectoryThatDoesNotExistIsAFailure) {
  EXPECT_EQ(zcfg::write_configuration_file("/nonexistent_zenta_dir/ZENTA.CFG", zcfg::standard_configuration(false)),
            ENOENT);
}

// Links planted beside the file are never written through: the name the writer used to
// take, and the configuration file itself as a symbolic or a hard link.
TEST_F(ConfigProgram, PlantedLinksAreNotFollowed) {
  std::ofstream("target") << "target content";
  std::ofstream("other") << "other content";
  fs::create_symlink("target", "ZENTA.CFG.tmp");
  fs::create_symlink("target", ".ZENTA.CFG.tmp");
  // ZENTA.CFG and other are now two names for one file. Writing in place would change both, while
  // replacing the name leaves other alone and brings the link count of the new file back to 1.
  fs::create_hard_link("other", "ZENTA.CFG");
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(file_bytes("target"), "target content");
  EXPECT_EQ(file_bytes("other"), "other content");
  EXPECT_EQ(file_bytes("ZENTA.CFG"), expected_bytes(false));
  EXPECT_EQ(fs::hard_link_count("ZENTA.CFG"), 1u);

  fs::remove("ZENTA.CFG");
  // The same check for a symbolic link: the link itself must give way to a regular file, with
  // target unchanged.
  fs::create_symlink("target", "ZENTA.CFG");
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(file_bytes("target"), "target content");
  EXPECT_FALSE(fs::is_symlink("ZENTA.CFG"));
  EXPECT_EQ(file_bytes("ZENTA.CFG"), expected_bytes(false));
  EXPECT_EQ(entries(), 5u);  // target, other, two planted links and the file: no temporary left
}

}  // namespace
