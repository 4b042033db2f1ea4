// Console layer: records with a carriage-control first character written onto byte
// streams (screen = unit 1, printer file PRN = unit 2), and whole typed lines read back.
#pragma once
#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace zt {

constexpr int kScreen = 1;   // output unit of the console
constexpr int kPrinter = 2;  // output unit of the printer file

// Printer bytes held before one write: a whole table or plot of 200 points.
constexpr std::size_t kPrinterBlock = 32768;

enum class LineState {
  fresh,  // cursor at column 1 of an empty line
  done,   // a record was written, its line end not yet sent
  open,   // a layout ended with "\": text may continue on this line
};

struct Console {
  std::istream* input = nullptr;       // typed lines
  std::ostream* screen = nullptr;      // unit 1
  int printer_fd = -1;                 // unit 2 while the printer is on, else -1
  std::string printer_path = "PRN";    // appended to by "on"
  std::array<char, kPrinterBlock> printer_block{};  // printer bytes not yet written
  std::size_t printer_pending = 0;     // how many bytes of printer_block are in use
  bool printer_holding = false;        // a line went out since the last read: hold the next ones
  LineState screen_state = LineState::fresh;
  LineState printer_state = LineState::fresh;
  std::string screen_open_text;        // text of the current open screen line (readline prompt)
  int output_unit = kScreen;           // current unit for tables, lists and plots
  int left_margin = 0;                 // blank columns before every table line
  std::string reenter_suffix = ", please re-enter.";  // 18 columns
  bool use_readline = false;           // input is a terminal: edit lines with readline
  bool echo_input = true;              // piped input: echo the line read, as a typed one shows
  bool input_ended = false;            // end of input was met; callers wind down to exit
  bool interrupted = false;            // Ctrl-C ended the command in hand: reads fail
  bool output_stopped = false;         // Ctrl-C came during output: no new line is written
};

// Writes one record to a unit. When the unit's line is open the text simply continues it;
// otherwise its first character is the carriage control (" ", "0", "+", "1").
// leave_open keeps the line open afterwards (the layout ended with "\").
void write_record(Console& con, int unit, std::string_view record, bool leave_open = false);

inline void write_line(Console& con, int unit, std::string_view record) { write_record(con, unit, record, false); }
inline void write_open(Console& con, int unit, std::string_view record) { write_record(con, unit, record, true); }
// Shorthands: screen records, and records on the current output unit.
inline void screen_line(Console& con, std::string_view record) { write_record(con, kScreen, record, false); }
inline void screen_open(Console& con, std::string_view record) { write_record(con, kScreen, record, true); }
inline void out_line(Console& con, std::string_view record) { write_record(con, con.output_unit, record, false); }
inline void out_open(Console& con, std::string_view record) { write_record(con, con.output_unit, record, true); }

// A visible text as a record of its own: a blank control in front.
void screen_text(Console& con, std::string_view text);
// An error message: an empty line, then the visible text on a line of its own.
void screen_message(Console& con, std::string_view text);

// Reads one typed line into `line`: its first `width` columns, blank-padded to `width`.
// Returns false at end of input (line then blank, input_ended set), and when Ctrl-C
// abandons the line (interrupted set; the line shows "^C").
bool read_line(Console& con, std::string& line, std::size_t width);

// Ctrl-C at a terminal (lib/signals.h) ends the command in hand, not the program: from
// then on every read fails, as at the end of input, and a Ctrl-C during output also drops
// every line after the current one. The command loop calls end_interrupt before each
// prompt, so that the next command starts afresh.
void end_interrupt(Console& con);
// Whether the last read failed for either reason: the dialogue is to end.
inline bool reading_stopped(const Console& con) { return con.input_ended || con.interrupted; }
// Yes/no answers: the first character of the typed line (blank for an empty line).
// At end of input the answer is no, so that nothing more is done.
bool answer_is_yes(char answer, bool default_yes);
bool read_yes_no(Console& con, bool default_yes);

// Printer on and off.  printer_on returns false when the file cannot be opened. Every
// printer write and the close are checked: on the first failure the screen says that the
// printer output was not written, and why, and the screen is the output unit again, as
// after "off"; the printer then stays off.
// The first printer line after each line read is written at once, so that a printer that
// takes nothing is reported where it happens and the rest comes to the screen; the lines
// after it are held and written together (one write a command instead of one a line):
// before anything goes to the screen, before a line is read, at Ctrl-C, at "off" and at
// exit, or when the block is full. Should such a write fail, the lines after the one it
// failed in are shown on the screen after the message, as they would have been.
bool printer_on(Console& con);
void printer_off(Console& con);
inline bool printer_is_on(const Console& con) { return con.printer_fd >= 0; }
// Writes the printer lines held so far; false when the printer failed (reported).
bool flush_printer(Console& con);

// The "on" and "off" commands: the current output unit becomes the printer or the screen.
// A printer file that cannot be opened leaves the screen current, with a message.
void switch_printer(Console& con, bool on);

// At exit: a done or open line gets its final line end; everything is flushed.
void finish_output(Console& con);

// Left margin and trimmed text (write nothing at end of line).
void write_margin(Console& con);
void write_trimmed(Console& con, std::string_view text, int unit);

}  // namespace zt
