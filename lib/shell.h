// The command shell that both programs run: the command table, the splitter of a command
// line, the loop, and the shell's own small dialogues (argument under the ruler, DOS escape).
// Each program supplies its table, texts and handlers; the differences between the two
// programs are data in its Shell record.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "lib/command_lookup.h"
#include "lib/console.h"
#include "lib/eng_number.h"

namespace zt {

// How a command takes the second word of its line.
enum class SecondWord : unsigned char {
  ignored,    // not looked up: argument_index stays -1 when a second word is there
  keyword,    // looked up in the command table
  free_text,  // looked up (for the shell's rules), then word 2 is the rest of the line
};

// One row of a program's command table: row k is command k.
template <class Program>
struct Command {
  CommandWords words;
  void (*run)(Program&) = nullptr;  // nullptr: the word is reserved, "Improper command"
  SecondWord second = SecondWord::ignored;
};

// The typed line and its split, kept in each program's state.
struct CommandLine {
  std::string text = std::string(kInputLineWidth, ' ');  // the last typed line
  int command_index = 0;   // lookup result of word 1 (word1 = field buffer 1)
  int argument_index = 0;  // lookup result of word 2 (word2 = field buffer 2); 0 = none
  int argument_start = 0;  // column of word 2 in the line, 0 = none
  bool exit_requested = false;  // an exit command ran: the loop ends
};

// What makes one program's shell.
template <class Program>
struct Shell {
  std::span<const Command<Program>> commands;
  bool refuse_repeated_word = false;  // word 2 naming the command itself is improper
  int last_argument_word = 0;         // a looked-up word 2 beyond this command is improper; 0: none
  std::string_view (*prompt)(const Program&) = nullptr;  // the command prompt of the moment
  void (*at_prompt)(Program&) = nullptr;                 // run before every prompt, may be null
};

// "  Improper command" with the re-enter suffix.
void improper_command(Console& con);

// Splits `line` (its first 64 columns) into word 1 and word 2 (blank-padded to 48 in
// `word1`, `word2`) and sets the indexes: 0 for a missing word, -1 for a present one;
// argument_start is the column of word 2. Returns the spans found.
WordSpans split_words(CommandLine& line, std::string& word1, std::string& word2);
// Word 2 as everything from its first column to the last non-blank of the line, 48 columns.
std::string rest_of_line(const CommandLine& line);

// Looks word 1 up and, by its row's rule, word 2. Returns the row of the command, or
// nullptr after writing "Improper command" for a line that names no command or breaks a
// word-2 rule of the shell.
template <class Program>
const Command<Program>* split_command_line(Program& p, CommandLine& line, const Shell<Program>& shell) {
  std::string& word1 = p.buffers.field[0];
  std::string& word2 = p.buffers.field[1];
  split_words(line, word1, word2);
  if (line.command_index != 0) line.command_index = lookup_command(word1, shell.commands);
  const int k = line.command_index;
  if (k <= 0) {
    improper_command(p.con);
    return nullptr;
  }
  const Command<Program>& command = shell.commands[static_cast<std::size_t>(k - 1)];
  if (command.second != SecondWord::ignored && line.argument_index != 0) {
    line.argument_index = lookup_command(word2, shell.commands);
    const int arg = line.argument_index;
    if ((shell.refuse_repeated_word && arg == k) || (shell.last_argument_word > 0 && arg > shell.last_argument_word)) {
      improper_command(p.con);
      return nullptr;
    }
    if (command.second == SecondWord::free_text) word2 = rest_of_line(line);
  }
  return &command;
}

// Splits the line and runs the command's handler; a reserved word is "Improper command".
template <class Program>
void run_command_line(Program& p, CommandLine& line, const Shell<Program>& shell) {
  const Command<Program>* command = split_command_line(p, line, shell);
  if (command == nullptr) return;
  if (command->run == nullptr) improper_command(p.con);
  else command->run(p);
}

// The command loop: an empty line, the prompt, one line read (an empty line after it),
// then the command. Ends at an exit command or at the end of input; Ctrl-C at the prompt
// drops the line typed so far, as an empty line would be.
template <class Program>
void run_command_loop(Program& p, CommandLine& line, const Shell<Program>& shell) {
  line.exit_requested = false;
  for (;;) {
    end_interrupt(p.con);  // a Ctrl-C ends only the command it came in
    screen_line(p.con, " ");
    if (shell.at_prompt != nullptr) shell.at_prompt(p);
    screen_open(p.con, shell.prompt(p));
    const bool got = read_line(p.con, line.text, kInputLineWidth);
    screen_line(p.con, " ");
    if (!got && p.con.input_ended) return;
    if (!got) continue;
    if (line.text.find_first_not_of(' ') == std::string::npos) continue;
    run_command_line(p, line, shell);
    if (line.exit_requested || p.con.input_ended) return;
  }
}

// The guide line with its bar in column 69, then `label` written over it after "+", so
// that a 48-column answer ends under the bar. The answer goes to `answer`. False at end
// of input.
bool ask_under_ruler(Console& con, std::string_view label, std::string& answer);
// The argument of a command that takes one: word 2 as typed (`given`), otherwise the
// answer under the ruler. False at end of input.
bool prompt_argument(Console& con, bool given, std::string_view label, std::string& word2);

// Writes `message`, reads one line and hands it, without trailing blanks, to the command
// interpreter (an empty line runs nothing). False at end of input.
bool dos_escape(Console& con, std::string_view message);

}  // namespace zt
