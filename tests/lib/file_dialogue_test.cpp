// File-name check, the disk dialogue's questions and messages, and the replacing writer.
#include "lib/file_dialogue.h"
#include "lib/safe_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "lib/console.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that line ends are compared byte for byte. A file that cannot be opened
// gives the same empty string as an empty file, so the callers compare against contents that are
// not empty.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// GoogleTest builds a new fixture for each test, so changes a test makes to con, circuit or
// waveform end with it. The streams are declared before con, which keeps pointers to them, and so
// are destroyed after it.
struct FileDialogueTest : ::testing::Test {
  std::ostringstream screen;
  std::istringstream input;
  zt::Console con;
  zt::FileDialogue circuit;   // the circuit program's form
  zt::FileDialogue waveform;  // the waveform program's form
  fs::path dir;

  void SetUp() override {
    con.screen = &screen;
    con.input = &input;
    // The blank in front of Circuit belongs to the expected texts: the filename question shows it
    // as a second blank ("Reading  Circuit"), while the messages that begin with the kind show
    // none.
    circuit.kind_names = {" Circuit", "Solution", "Waveform"};
    circuit.name_suffix = "...cancelled";
    waveform.name_suffix = ", please re-enter.";
    waveform.offers_current_name = false;
    // The process id keeps test processes running at the same time apart; the removal clears what
    // an earlier process with the same id may have left.
    dir = fs::temp_directory_path() / ("zt-dialogue-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The closing slash is needed because the directory is put in front of the name as it stands,
    // with no separator added.
    std::string prefix = dir.string() + "/";
    circuit.directory = prefix;
    waveform.directory = prefix;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the dialogue with the typed lines; returns the screen.
  std::string dialogue(const zt::FileDialogue& d, int code, std::string word2, const std::string& typed,
                       zt::DataFile& file) {
    // str() replaces the text but not the stream's state, so clear() must follow, or an end of
    // input met in one call would make the reads of the next fail. con itself is not reset: its
    // input_ended flag carries over between calls.
    input.str(typed);
    input.clear();
    screen.str("");
    // The name goes in as a field of 48 columns, padded with blanks; an empty word2 becomes all
    // blanks, which counts as no name given.
    word2.resize(48, ' ');
    // In the codes used by these tests the hundreds pick the kind (0 circuit, 1 solution, 2
    // waveform), the tens reading (0) or writing (1), and a final 1 takes the name from word2
    // instead of asking. So 211 writes a waveform under the given name.
    zt::open_data_file(con, d, code, word2, file);
    zt::finish_output(con);
    return screen.str();
  }
};

TEST_F(FileDialogueTest, NameRulesAndMessages) {
  struct Case {
    std::string typed;
    int status;
    std::string folded;  // the name as stored back, trailing blanks dropped
    std::string message;
  };
  // A name starts with a letter and goes on with letters, digits or underscores; a blank inside it
  // is refused. Folding to capitals happens even when the name is rejected: a.zwf comes back as
  // A.ZWF.
  const Case cases[] = {
      {"amp1", 0, "AMP1", ""},
      {"A_1", 0, "A_1", ""},
      {"Zz9_", 0, "ZZ9_", ""},
      {"1AMP", -1, "1AMP", "\n Improper character in name, please re-enter.\n"},
      {"_AMP", -1, "_AMP", "\n Improper character in name, please re-enter.\n"},
      {"AMP-1", -1, "AMP-1", "\n Improper character in name, please re-enter.\n"},
      {"AMP 1", -1, "AMP 1", "\n Improper character in name, please re-enter.\n"},
      {"a.zwf", -1, "A.ZWF", "\n Improper character in name, please re-enter.\n"},
      {"", -1, "", "\n No filename entered, please re-enter.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    screen.str("");
    // All cases share one con, so its line state is put back; each expected message, with its
    // leading line end, assumes the same start.
    con.screen_state = zt::LineState::fresh;
    std::string name = c.typed, path;
    EXPECT_EQ(zt::build_file_path(con, waveform, zt::kWaveformFile, name, path), c.status);
    // Laying the folded text over the default current_name gives the expected padding, so the
    // stored name must have that field's length and not just the right letters.
    EXPECT_EQ(name, zt::FileDialogue{}.current_name.replace(0, c.folded.size(), c.folded));
    zt::finish_output(con);
    EXPECT_EQ(screen.str(), c.message);
    if (c.status == 0) {
      EXPECT_EQ(path, (dir / (c.folded + ".ZWF")).string());
    }
  }
}

TEST_F(FileDialogueTest, PathsOfEachKindAndTheCircuitSuffix) {
  zt::FileDialogue d = circuit;
  d.directory = "work/";
  std::string name = "amp1", path;
  ASSERT_EQ(zt::build_file_path(con, d, zt::kCircuitFile, name, path), 0);
  EXPECT_EQ(path, "work/AMP1.ZCI");
  // name was folded in place by the first call, so the later calls also show that an already
  // folded name is accepted.
  ASSERT_EQ(zt::build_file_path(con, d, zt::kSolutionFile, name, path), 0);
  EXPECT_EQ(path, "work/AMP1.ZSN");
  d.directory = std::string(48, ' ');  // blank: the current directory
  ASSERT_EQ(zt::build_file_path(con, d, zt::kWaveformFile, name, path), 0);
  EXPECT_EQ(path, "AMP1.ZWF");
  d.directory = "work";  // no separator is added
  ASSERT_EQ(zt::build_file_path(con, d, zt::kWaveformFile, name, path), 0);
  EXPECT_EQ(path, "workAMP1.ZWF");
  name = "1x";
  EXPECT_EQ(zt::build_file_path(con, circuit, zt::kCircuitFile, name, path), -1);
  zt::finish_output(con);
  EXPECT_EQ(screen.str(), "\n Improper character in name...cancelled\n");
}

TEST_F(FileDialogueTest, AskedNameUsesEightColumnsAndOpensForReading) {
  std::ofstream(dir / "PULSE123.ZWF") << "content\n";
  zt::DataFile file;
  std::string out = dialogue(waveform, 200, "", "pulse123and more\n", file);
  // The screen shows the typed line in full, although only its first eight characters, folded to
  // PULSE123, become the name.
  EXPECT_EQ(out, "\nFilename for Reading Waveform from disk: pulse123and more\n");
  ASSERT_EQ(file.status, 0);
  EXPECT_EQ(file.name, "PULSE123");
  std::string line;
  ASSERT_TRUE(file.input.is_open());
  std::getline(file.input, line);
  EXPECT_EQ(line, "content");
}

TEST_F(FileDialogueTest, GivenNameAsksNothing) {
  zt::DataFile file;
  std::string out = dialogue(waveform, 211, "new_one", "", file);
  EXPECT_EQ(out, "");
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.path, (dir / "NEW_ONE.ZWF").string());
  EXPECT_FALSE(fs::exists(file.path));  // writing only decides the path
}

TEST_F(FileDialogueTest, MissingFileForReadingIsCancelled) {
  zt::DataFile file;
  std::string out = dialogue(waveform, 201, "absent", "", file);
  EXPECT_EQ(out, "\nWaveform Filename \"ABSENT\" or directory does not exist \n  Disk Operation cancelled\n");
  EXPECT_EQ(file.status, ENOENT);
  // A missing directory on writing gives the same message as a missing file on reading.
  waveform.directory = (dir / "nowhere/").string();
  out = dialogue(waveform, 211, "absent", "", file);
  EXPECT_EQ(out, "\nWaveform Filename \"ABSENT\" or directory does not exist \n  Disk Operation cancelled\n");
}

TEST_F(FileDialogueTest, OverwriteQuestion) {
  std::ofstream(dir / "OLD.ZWF") << "old\n";
  const std::string question = "\nWaveform Filename \"OLD\" already exists; Over-Write? [y/N] ";
  zt::DataFile file;
  // The default is No: an empty line, n and any unknown letter such as x all cancel, and the
  // status is then EEXIST.
  for (const char* answer : {"\n", "n\n", "x\n"}) {
    SCOPED_TRACE(answer);
    std::string out = dialogue(waveform, 211, "old", answer, file);
    EXPECT_EQ(out, question + std::string(answer) + "\n  Disk Operation cancelled\n");
    EXPECT_EQ(file.status, EEXIST);
  }
  std::string out = dialogue(waveform, 211, "old", "Y\n", file);
  EXPECT_EQ(out, question + "Y\n");
  EXPECT_EQ(file.status, 0);
  // Consent alone must not empty the file; the dialogue leaves the old contents for the writer to
  // replace.
  EXPECT_EQ(read_all(dir / "OLD.ZWF"), "old\n");
}

TEST_F(FileDialogueTest, OtherOpenFailuresShowTheCode) {
  // On Linux a directory can be opened read-only and only reading it fails, so a successful open
  // is not enough to accept the file. The 21 in the message is EISDIR.
  fs::create_directories(dir / "BUSY.ZWF");  // a directory where the file should be
  zt::DataFile file;
  std::string out = dialogue(waveform, 201, "busy", "", file);
  EXPECT_EQ(out, "\nDisk operations ERROR...code =   21 \n  Disk Operation cancelled\n");
  EXPECT_EQ(file.status, EISDIR);
}

TEST_F(FileDialogueTest, CurrentNameOfferedForCircuitFilesOnly) {
  circuit.current_name = "amp1    ";
  std::ofstream(dir / "AMP1.ZCI") << "x\n";
  std::ofstream(dir / "OTHER.ZCI") << "x\n";
  zt::DataFile file;
  const std::string offer = "\nCircuit Filename \"amp1\" presently exists, use it? [Y/n] ";
  // Here the empty answer means Yes, the opposite of the over-write question. The offer shows the
  // name as stored, in small letters, while file.name comes back folded and padded to eight
  // columns.
  std::string out = dialogue(circuit, 0, "", "\n", file);
  EXPECT_EQ(out, offer + "\n\n");
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.name, "AMP1    ");
  out = dialogue(circuit, 0, "", "n\nother\n", file);
  EXPECT_EQ(out, offer + "n\n\n\nFilename for Reading  Circuit from disk: other\n");
  EXPECT_EQ(file.name, "OTHER   ");
  // Solution files always ask; so does a blank current name.
  out = dialogue(circuit, 110, "", "amp1\n", file);
  EXPECT_EQ(out, "\nFilename for Writing Solution to disk: amp1\n");
  circuit.current_name = std::string(8, ' ');
  // The typed text ends after the name, so the over-write question meets the end of input and no
  // cancel message follows.
  out = dialogue(circuit, 10, "", "amp1\n", file);
  EXPECT_EQ(out, "\nFilename for Writing  Circuit to disk: amp1\n\nCircuit Filename \"AMP1\" already exists; "
                 "Over-Write? [y/N] \n");
}

TEST_F(FileDialogueTest, EndOfInputInsideTheDialogueIsQuiet) {
  std::ofstream(dir / "OLD.ZWF") << "old\n";
  zt::DataFile file;
  EXPECT_EQ(dialogue(waveform, 210, "", "", file), "\nFilename for Writing Waveform to disk: \n");
  EXPECT_EQ(file.status, zt::kNameRejected);
  EXPECT_TRUE(con.input_ended);
  // The flag set by the first dialogue has to be cleared by hand, or the second would start with
  // its input already ended.
  con.input_ended = false;
  dialogue(waveform, 211, "old", "", file);
  // An over-write question without an answer gives kNameRejected, not the EEXIST of a refusal, and
  // the old file stays.
  EXPECT_EQ(file.status, zt::kNameRejected);
  EXPECT_EQ(read_all(dir / "OLD.ZWF"), "old\n");
}

TEST_F(FileDialogueTest, WriteFileSafelyReplacesOrKeepsTheOldFile) {
  fs::path path = dir / "A.ZWF";
  std::ofstream(path) << "old\n";
  ::chmod(path.c_str(), 0640);
  ASSERT_EQ(zt::write_file_safely(path.string(), {"one", "two"}), 0);
  EXPECT_EQ(read_all(path), "one\ntwo\n");
  // The new file must take over the 0640 of the one it replaces, whatever the umask would give a
  // newly created file.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A write that cannot be made leaves no temporary file and returns the errno.
  EXPECT_EQ(zt::write_file_safely((dir / "nowhere" / "B.ZWF").string(), {"x"}), ENOENT);
  // Only A.ZWF may remain, so a temporary file left beside it by the successful write would also
  // raise the count.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

}  // namespace
