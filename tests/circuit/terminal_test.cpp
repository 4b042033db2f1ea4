// Both programs at a real terminal (a pseudo-terminal): Ctrl-C drops the line being typed
// at the prompt, ends a dialogue keeping what it completed, and never ends the program.
// With piped input Ctrl-C keeps its usual meaning and ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/transcript_support.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kPatience = std::chrono::seconds(20);

// One program running on the slave side of a pseudo-terminal; the test types on the master.
class Terminal {
 public:
  Terminal(const fs::path& dir, const std::string& program) {
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "dumb", 1);         // no terminal-specific control sequences
      setenv("INPUTRC", "/dev/null", 1);  // no key bindings of whoever runs the tests
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  bool started() const { return pid_ > 0; }
  const std::string& screen() const { return seen_; }

  // Waits until `text` shows after what the previous wait found; false after kPatience.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      std::size_t at = seen_.find(text, searched_);
      if (at != std::string::npos) {
        searched_ = at + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return seen_.find(text, searched_) != std::string::npos;
      seen_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Waits until the line editor shows `prompt`: the program writes it, then the editor
  // draws it again once it reads the terminal. Keys typed before that are only queued, and
  // a Ctrl-C throws queued keys away.
  bool ready(const std::string& prompt) { return wait_for(prompt) && wait_for(prompt); }

  void type(const std::string& keys) { ASSERT_EQ(write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  // Ctrl-C as the terminal sends it. The line discipline throws away typed-ahead input
  // at an interrupt, so everything typed before is first seen echoed.
  void interrupt() { type("\x03"); }

  // The exit status once the program has ended, or -1.
  int status() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int raw = 0;
    while (waitpid(pid_, &raw, WNOHANG) == 0) {
      wait_for("\x01never\x01");  // keeps reading the screen, so the program can finish
      if (std::chrono::steady_clock::now() > deadline) return -1;
    }
    reaped_ = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  std::string seen_;
  std::size_t searched_ = 0;
};

class TerminalTest : public ::testing::Test {
 protected:
  fs::path dir_;
  const std::string bin_ = BIN_DIR;
  void SetUp() override {
    dir_ = transcript::fresh_directory("zenta-terminal");
    ASSERT_EQ(transcript::run_in(dir_, bin_ + "/zentacfg").status, 0);
  }
  void TearDown() override { fs::remove_all(dir_); }
};

TEST_F(TerminalTest, CtrlCInTheCircuitProgramEndsTheLineOrTheDialogueOnly) {
  Terminal t(dir_, bin_ + "/zenta");
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.ready("MAIN*> "));
  // At the prompt: the line typed so far is dropped and a fresh prompt comes.
  t.type("hel");
  ASSERT_TRUE(t.wait_for("hel"));
  t.interrupt();
  ASSERT_TRUE(t.wait_for("^C")) << t.screen();
  ASSERT_TRUE(t.ready("MAIN*> ")) << t.screen();
  // In list entry: the branch completed stays, the one half typed is dropped, and the
  // circuit check runs.
  t.type("new\r");
  ASSERT_TRUE(t.ready("Branch  1 Type, Plus-node, Minus-node: "));
  t.type("R1,1,0,1K\r");
  ASSERT_TRUE(t.ready("Branch  2 Type, Plus-node, Minus-node: "));
  t.type("C1,1,");
  ASSERT_TRUE(t.wait_for("C1,1,"));
  t.interrupt();
  ASSERT_TRUE(t.wait_for("List entry ended, Number of Branches =  1")) << t.screen();
  ASSERT_TRUE(t.wait_for("Node of Solution set at  1")) << t.screen();
  ASSERT_TRUE(t.ready("MAIN*> "));
  // A second dialogue, then the circuit is still there.
  t.type("fre\r");
  ASSERT_TRUE(t.ready("Frequency Limits [Hz] (min,max,delta): "));
  t.interrupt();
  ASSERT_TRUE(t.ready("MAIN*> ")) << t.screen();
  t.type("lis\r");
  ASSERT_TRUE(t.wait_for("1  R1          1    0     1.0000 KOhm")) << t.screen();
  ASSERT_TRUE(t.ready("MAIN*> "));
  EXPECT_EQ(t.screen().find("C1 "), std::string::npos);
  t.type("exi\r");
  ASSERT_TRUE(t.wait_for("Thank you for using ZENTA  :)"));
  EXPECT_EQ(t.status(), 0);
}

TEST_F(TerminalTest, CtrlCInTheWaveformProgramEndsTheDescriptionOnly) {
  Terminal t(dir_, bin_ + "/sigshape");
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.ready("WAVE*> "));
  t.type("pul\r");
  ASSERT_TRUE(t.ready("Repetition Time [Sec] : "));
  t.type("1m\r");
  ASSERT_TRUE(t.ready("Pulse Rise-time, Top-width, Fall-time [Sec] : "));
  t.interrupt();
  ASSERT_TRUE(t.ready("WAVE*> ")) << t.screen();
  t.interrupt();  // at the prompt too
  ASSERT_TRUE(t.wait_for("^C")) << t.screen();
  ASSERT_TRUE(t.ready("WAVE*> ")) << t.screen();
  t.type("exi\r");
  ASSERT_TRUE(t.wait_for("...Returning to ZENTA")) << t.screen();
  EXPECT_EQ(t.status(), 0);
}

// Piped input: nobody types, so Ctrl-C (SIGINT from the terminal or kill) ends the program.
TEST_F(TerminalTest, CtrlCEndsAPipedSession) {
  for (const char* program : {"zenta", "sigshape"}) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      close(in[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      execl((bin_ + "/" + program).c_str(), program, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    // Started and waiting for its first line: the pipe stays open and empty.
    usleep(300000);
    kill(pid, SIGINT);
    int raw = 0;
    waitpid(pid, &raw, 0);
    close(in[1]);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT) << program;
  }
}

}  // namespace
