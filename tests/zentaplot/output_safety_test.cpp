// What zentaplot does to the names it writes: links planted beside them, older outputs
// when one file of a run cannot be written, a file-size limit, outputs that are its own
// inputs or not regular files, and "-o -" for standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "zentaplot/cli.h"
#include "zentaplot_support.h"

namespace {

namespace fs = std::filesystem;
using zptest::Scratch;

// RC.ZCI, its solution RCS.ZSN and a pulse PULSE.ZWF.
const char* kSession =
    "rem RC low-pass\nnew\nSIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,159.15494n\nEND\nwri RC\nfre 100,10K,-21\nprf\nsav RCS\n"
    "wav\nSIGSHAPE\npul\n1m\n1n,500u,1n\nwri PULSE\nexi\nexi\n";

// A file's bytes as a failed comparison can show them: short ones whole.
std::string fingerprint(const std::string& bytes) {
  if (bytes.size() <= 40) return bytes;
  return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
}

// Every name in the directory with what it is: a regular file's bytes, a link's target,
// or the kind of anything else (never opened: a FIFO would block).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const fs::file_status st = fs::symlink_status(e.path());
    std::string what;
    if (fs::is_symlink(st)) what = "-> " + fs::read_symlink(e.path()).string();
    else if (fs::is_regular_file(st)) what = fingerprint(zptest::slurp(e.path()));
    else what = "<kind " + std::to_string(static_cast<int>(st.type())) + ">";
    names[e.path().filename().string()] = what;
  }
  return names;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string zentaplot() { return quoted(fs::path(BIN_DIR) / "zentaplot"); }

struct InProcess {
  int status;
  std::string out, err;
};

// zentaplot in process, for standard output and standard error apart.
InProcess run_in_process(const std::vector<std::string>& args) {
  std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream out, err;
  InProcess r;
  r.status = zp::run(views, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Links planted under the temporary names of earlier versions and at an output's own
// name: the victim is never written, and the outputs become files of their own.
TEST(ZentaplotOutputSafety, PlantedLinksAreNeverFollowed) {
  Scratch s("planted");
  s.zenta(kSession);
  std::ofstream(s / "victim.txt") << "keep me\n";
  fs::create_symlink("victim.txt", s / "out.svg");
  auto r = transcript::run_in(s.dir, "ln -s victim.txt out.csv.zentaplot-$$.tmp && ln -s victim.txt out.svg.zentaplot-$$.tmp && "
                                "exec " + zentaplot() + " RCS.ZSN -o out");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(zptest::slurp(s / "victim.txt"), "keep me\n");
  for (const char* name : {"out.csv", "out.svg"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(s / name))) << name;
    EXPECT_GT(fs::file_size(s / name), 100u) << name;
  }
  for (const auto& e : fs::directory_iterator(s.dir))
    EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();
}

// A directory where one output would go: the run is refused before anything is replaced,
// and the older outputs are as they were.
TEST(ZentaplotOutputSafety, OneOutputInTheWayChangesNoOther) {
  Scratch s("in-the-way");
  s.zenta(kSession);
  std::ofstream(s / "x.csv") << "old csv\n";
  std::ofstream(s / "x.html") << "old html\n";
  fs::create_directory(s / "x.svg");
  const auto before = snapshot(s.dir);
  auto r = s.zentaplot("RCS.ZSN -o x --html");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_EQ(r.out, "zentaplot: x.svg is a directory, not a regular file: it is not replaced; nothing written\n");
  EXPECT_EQ(snapshot(s.dir), before);
}

// Past the file-size limit a write fails with its cause (status 1, not the signal's 153),
// and nothing of the run is left: no temporary file, the older output untouched.
TEST(ZentaplotOutputSafety, AFileSizeLimitFailsTheWriteAndLeavesNothing) {
  Scratch s("ulimit");
  s.zenta(kSession);
  std::ofstream(s / "x.csv") << "old csv\n";
  const auto before = snapshot(s.dir);
  // 8 blocks, 4 KB or 8 KB as the shell counts them: the CSV fits, the plot does not.
  auto r = transcript::run_in(s.dir, "ulimit -f 8 && exec " + zentaplot() + " RCS.ZSN -o x");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out, "zentaplot: cannot write x.svg: File too large\n");
  EXPECT_EQ(snapshot(s.dir), before);
  // Standard output past the limit is a failed write too.
  r = transcript::run_in(s.dir, "{ ulimit -f 1 && exec " + zentaplot() + " RCS.ZSN -o - >table.csv; }");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out, "zentaplot: cannot write standard output: File too large\n");
}

// An output that is an input file under another spelling or through a link, in every
// mode: refused by what the file is, and the input is unchanged.
TEST(ZentaplotOutputSafety, AnInputIsNeverAnOutput) {
  Scratch s("inputs");
  s.zenta(kSession);
  fs::create_symlink("RC.ZCI", s / "soft.cir");
  fs::create_hard_link(s / "RCS.ZSN", s / "hard.csv");
  fs::create_symlink("PULSE.ZWF", s / "w.svg");
  fs::create_hard_link(s / "PULSE.ZWF", s / "t-time.csv");
  const std::string circuit = (s / "RC.ZCI").string();
  struct Case {
    std::string args;
    std::string named;  // the output the message names
  };
  const Case cases[] = {
      {"--spice RC.ZCI -o ./RC.ZCI", "./RC.ZCI"},
      {"--spice RC.ZCI -o " + circuit, circuit},
      {"--spice RC.ZCI -o soft.cir", "soft.cir"},
      {"RCS.ZSN -o hard", "hard.csv"},
      {"PULSE.ZWF -o w", "w.svg"},
      {"RC.ZCI --fre 100,10K,-21 --wave PULSE.ZWF --tim 0,1m,100u -o t", "t-time.csv"},
  };
  const auto before = snapshot(s.dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = s.zentaplot(c.args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out.rfind("zentaplot: " + c.named + " is the input file ", 0), 0u) << r.out;
    EXPECT_EQ(snapshot(s.dir), before);
  }
}

// An existing output that is not a regular file (a FIFO; a device node made here, where
// mknod is allowed) is refused and stays what it is.
TEST(ZentaplotOutputSafety, AnOutputThatIsNotARegularFileIsRefused) {
  Scratch s("special");
  s.zenta(kSession);
  ASSERT_EQ(::mkfifo((s / "fifo.cir").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((s / "fifo.csv").c_str(), 0644), 0);
  struct Case {
    std::string args;
    std::string message;
  };
  std::vector<Case> cases = {
      {"--spice RC.ZCI -o fifo.cir", "zentaplot: fifo.cir is a FIFO, not a regular file"},
      {"RCS.ZSN -o fifo", "zentaplot: fifo.csv is a FIFO, not a regular file"},
  };
  if (::mknod((s / "null.cir").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    cases.push_back({"--spice RC.ZCI -o null.cir", "zentaplot: null.cir is a device, not a regular file"});
  const auto before = snapshot(s.dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = s.zentaplot(c.args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << r.out;
    EXPECT_EQ(snapshot(s.dir), before);
  }
}

// "-o -": the netlist, or a run's one CSV, on standard output exactly as the file would
// hold it, the summary on standard error, and no file written.
TEST(ZentaplotOutputSafety, DashWritesTheNetlistOrTheCsvToStandardOutput) {
  Scratch s("stdout");
  s.zenta(kSession);
  const std::string zsn = (s / "RCS.ZSN").string(), zci = (s / "RC.ZCI").string(), zwf = (s / "PULSE.ZWF").string();
  ASSERT_EQ(s.zentaplot("RCS.ZSN -o file").status, 0);
  ASSERT_EQ(s.zentaplot("PULSE.ZWF -o wave").status, 0);
  ASSERT_EQ(s.zentaplot("RC.ZCI --fre 100,10K,-21 -o solved").status, 0);
  ASSERT_EQ(s.zentaplot("--spice RC.ZCI --fre 100,10K,-21 -o file.cir").status, 0);
  struct Case {
    std::vector<std::string> args;
    std::string file;  // what the same run writes to a file
    std::string summary;
  };
  const Case cases[] = {
      {{zsn, "-o", "-"}, "file.csv", "zentaplot: wrote standard output (21 points)\n"},
      {{zwf, "-o", "-"}, "wave.csv", "zentaplot: wrote standard output (200 coefficients)\n"},
      {{zci, "--fre", "100,10K,-21", "-o", "-", "--no-svg"}, "solved.csv", "zentaplot: wrote standard output (21 points)\n"},
      {{"--spice", zci, "--fre", "100,10K,-21", "-o", "-"}, "file.cir",
       "zentaplot: wrote standard output (3 elements, 21 points, voltage at node 1)\n"},
  };
  const auto before = snapshot(s.dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    InProcess r = run_in_process(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, zptest::slurp(s / c.file));
    EXPECT_EQ(r.err, c.summary);
    EXPECT_EQ(snapshot(s.dir), before);
  }
  // Runs that would make something else than one CSV.
  const Case refused[] = {
      {{zsn, "-o", "-", "--no-csv"}, "", "zentaplot: -o - writes the CSV to standard output: not with --no-csv\n"},
      {{zsn, "-o", "-", "--html"}, "", "zentaplot: -o - writes the CSV alone to standard output: --html needs -o BASE\n"},
      {{zci, "--fre", "100,10K,-21", "--wave", zwf, "--tim", "0,1m,100u", "-o", "-"}, "",
       "zentaplot: -o - writes one CSV to standard output; this run makes 2 (give -o BASE)\n"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.summary);
    InProcess r = run_in_process(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.summary);
    EXPECT_EQ(snapshot(s.dir), before);
  }
}

}  // namespace
