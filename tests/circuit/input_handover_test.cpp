// A program started by `dos` or `wav` reads exactly the rest of the session, whether that
// session comes through a pipe, from a file or from a terminal; and at exit the lines after
// the exit command are still there for whoever reads next.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/transcript_support.h"

namespace fs = std::filesystem;

namespace {

class InputHandover : public ::testing::Test {
 protected:
  fs::path dir_;
  const std::string bin_ = BIN_DIR;
  void SetUp() override {
    dir_ = transcript::fresh_directory("zenta-handover");
    ASSERT_EQ(transcript::run_in(dir_, bin_ + "/zentacfg").status, 0);
  }
  void TearDown() override { fs::remove_all(dir_); }
};

// The shell reads one line itself; SIGSHAPE reads its own commands up to its exit; ZENTA
// then goes on with `dat`; after ZENTA's exit, cat gets the last two lines.
const char* const kSession =
    "dos\n"
    "read x; echo \"got [$x]\"\n"
    "line for the shell\n"
    "wav\n"
    "SigShape\n"
    "dat\n"
    "exi\n"
    "dat\n"
    "exi\n"
    "after one\n"
    "after two\n";

void expect_whole_session(const std::string& out) {
  EXPECT_NE(out.find("\ngot [line for the shell]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("WAVE*> dat\n"), std::string::npos) << out;
  EXPECT_NE(out.find("WAVE*> exi\n\n ...Returning to ZENTA\n\nMAIN*> dat\n\nTime is"), std::string::npos) << out;
  std::string ending = "MAIN*> exi\n\n                          Thank you for using ZENTA  :)\n---\nafter one\nafter two\n";
  ASSERT_GE(out.size(), ending.size());
  EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
}

TEST_F(InputHandover, PipeAndFileGiveTheRestOfTheSession) {
  std::ofstream(dir_ / "session.in") << kSession;
  for (const char* feed : {"cat session.in | { %s/zenta; echo ---; cat; }", "{ %s/zenta; echo ---; cat; } < session.in"}) {
    std::string command = feed;
    command.replace(command.find("%s"), 2, bin_);
    transcript::ProcessResult r = transcript::run_in(dir_, command);
    EXPECT_EQ(r.status, 0) << command;
    expect_whole_session(r.out);
  }
}

// The master side of a pseudo-terminal: what the program wrote, read up to a text that
// must show within 10 s; each wait looks only after what the previous one found.
struct Terminal {
  int master = -1;
  std::string seen;
  std::size_t from = 0;

  bool wait_for(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t at;
    while ((at = seen.find(text, from)) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[4096];
      ssize_t n = ::read(master, chunk, sizeof chunk);
      if (n <= 0) return false;
      seen.append(chunk, static_cast<std::size_t>(n));
    }
    from = at + text.size();
    return true;
  }
  void type(const std::string& keys) const {
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
};

TEST_F(InputHandover, TerminalLinesAfterTheEscapeGoToTheStartedProgram) {
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir_.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "dumb", 1);
    ::execl((bin_ + "/zenta").c_str(), "zenta", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Terminal t;
  t.master = master;
  EXPECT_TRUE(t.wait_for("MAIN*> "));
  t.type("dos\r");
  EXPECT_TRUE(t.wait_for("return to ZENTA"));
  t.type("echo ready; read x; echo \"got [$x]\"\r");
  // The shell's read waits on the terminal; the line typed now is the shell's.
  EXPECT_TRUE(t.wait_for("\nready"));
  t.type("typed for the shell\n");
  EXPECT_TRUE(t.wait_for("got [typed for the shell]")) << t.seen;
  EXPECT_TRUE(t.wait_for("MAIN*> ")) << t.seen;
  t.type("dat\r");
  EXPECT_TRUE(t.wait_for("Time is")) << t.seen;
  t.type("exi\r");
  EXPECT_TRUE(t.wait_for("Thank you for using ZENTA")) << t.seen;
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << t.seen;
}

}  // namespace
