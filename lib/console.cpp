// Console layer: carriage control on byte streams, line input with or without readline.
#include "lib/console.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <readline/history.h>
#include <readline/readline.h>

#include "lib/line_reader.h"
#include "lib/signals.h"

namespace zt {

namespace {

void emit(Console& con, int unit, std::string_view bytes);
bool write_held(Console& con, bool closing);

// The printer (already closed) is off from here on: nothing more is sent to it, the screen
// is current, and the screen says why. `not_taken`: held lines that were to follow the one
// the printer failed in; they come to the screen after the message, as the output after a
// failure always does (a new page is a new line there).
void printer_lost(Console& con, int error, std::string not_taken = {}) {
  const bool left_open = con.printer_state == LineState::open;
  con.printer_fd = -1;
  con.printer_pending = 0;
  con.printer_state = LineState::fresh;
  con.output_unit = kScreen;
  screen_message(con, " Printer output not written to " + con.printer_path + " (" + std::strerror(error) +
                          "), printer off");
  if (not_taken.empty()) return;
  for (char& c : not_taken)
    if (c == '\f') c = '\n';
  emit(con, kScreen, not_taken);
  con.screen_state = left_open ? LineState::open : LineState::done;
}

// Held printer bytes go out in one write once a block is nearly full, at a line's end.
constexpr std::size_t kRoomForALine = 512;

void emit(Console& con, int unit, std::string_view bytes) {
  if (unit == kPrinter) {
    if (!printer_is_on(con)) return;
    while (!bytes.empty()) {
      if (con.printer_pending == kPrinterBlock && !flush_printer(con)) return;
      const std::size_t n = std::min(bytes.size(), kPrinterBlock - con.printer_pending);
      std::memcpy(con.printer_block.data() + con.printer_pending, bytes.data(), n);
      con.printer_pending += n;
      bytes.remove_prefix(n);
    }
    return;
  }
  if (con.screen == nullptr) return;
  // What the printer holds was written before this, so a failure is reported in its place.
  if (con.printer_pending > 0) flush_printer(con);
  con.screen->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));  // (no field width is ever set)
  // Keep the text of the line being built, for readline to redraw as its prompt (only
  // readline reads it). (By hand: find_last_of calls memchr on the set once for every
  // character.)
  if (!con.use_readline) return;
  std::size_t cut = std::string_view::npos;
  for (std::size_t i = bytes.size(); i-- > 0;) {
    if (bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\f') {
      cut = i;
      break;
    }
  }
  if (cut == std::string_view::npos) {
    con.screen_open_text.append(bytes);
  } else {
    con.screen_open_text.assign(bytes.substr(cut + 1));
  }
}

LineState& state_of(Console& con, int unit) {
  return unit == kPrinter ? con.printer_state : con.screen_state;
}

// readline's reader of one key. Ctrl-C (a read broken by the signal) finishes the line as
// Enter would, after showing "^C"; read_line then drops it. readline's own signal
// handling is off, so that the signal reaches lib/signals.
int interruptible_getc(FILE* stream) {
  const int fd = fileno(stream);
  for (;;) {
    if (wait_for_input(fd)) {
      unsigned char c = 0;
      ssize_t n = ::read(fd, &c, 1);
      if (n == 1) return c;
      if (n < 0 && errno == EINTR) continue;
      return EOF;
    }
    if (!interrupt_pending()) return EOF;
    rl_point = rl_end;
    rl_redisplay();
    std::fputs("^C", rl_outstream);
    std::fflush(rl_outstream);
    return '\n';
  }
}

void prepare_readline() {
  rl_catch_signals = 0;
  rl_getc_function = interruptible_getc;
}

}  // namespace

void write_record(Console& con, int unit, std::string_view record, bool leave_open) {
  if (unit == kPrinter && !printer_is_on(con)) return;
  LineState& state = state_of(con, unit);
  // Ctrl-C during a listing or plot: the current line is finished, no new one is begun.
  if (take_interrupt()) {
    con.interrupted = true;
    con.output_stopped = true;
    flush_printer(con);  // what was listed before Ctrl-C stays in the file
  }
  if (con.output_stopped && state != LineState::open) return;
  if (state == LineState::open) {
    emit(con, unit, record);
  } else {
    char control = record.empty() ? ' ' : record[0];
    std::string_view text = record.empty() ? record : record.substr(1);
    bool fresh = state == LineState::fresh;
    switch (control) {
      case '0': emit(con, unit, fresh ? "\n" : "\n\n"); break;
      case '+': emit(con, unit, "\r"); break;
      case '1':
        if (unit == kPrinter) emit(con, unit, "\f");
        else if (!fresh) emit(con, unit, "\n");
        break;
      default:
        if (!fresh) emit(con, unit, "\n");
        break;
    }
    emit(con, unit, text);
  }
  state = leave_open ? LineState::open : LineState::done;
  // The first finished printer line after a read is written at once, so that a printer
  // that takes nothing shows where it happens; the next ones are held.
  if (unit == kPrinter && !leave_open) {
    if (!con.printer_holding) {
      if (con.printer_pending > 0) con.printer_holding = flush_printer(con);  // (a blank first line sends nothing)
    } else if (kPrinterBlock - con.printer_pending < kRoomForALine) {
      flush_printer(con);
    }
  }
}

bool flush_printer(Console& con) { return write_held(con, false); }

namespace {

// The longest typed or piped line kept: far beyond any answer's 80 columns.
constexpr std::size_t kLongestInputLine = 4096;

// `closing`: the block ends with the last line's end, which "off" adds; on the screen that
// line stays done, as it would have, with its end still to come.
bool write_held(Console& con, bool closing) {
  std::size_t written = 0;
  while (written < con.printer_pending) {
    ssize_t n = ::write(con.printer_fd, con.printer_block.data() + written, con.printer_pending - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      // The line the write failed in is lost, as when each line was written alone; each
      // line begins with its line end, return or page.
      std::string_view held(con.printer_block.data(), con.printer_pending);
      const std::size_t next = held.find_first_of("\n\r\f", written + 1);
      std::string not_taken = next == std::string_view::npos ? std::string() : std::string(held.substr(next));
      if (closing && !not_taken.empty()) not_taken.pop_back();
      ::close(con.printer_fd);
      printer_lost(con, error, std::move(not_taken));
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  con.printer_pending = 0;
  return true;
}

}  // namespace

void screen_text(Console& con, std::string_view text) {
  std::string record(" ");
  record.append(text);
  write_line(con, kScreen, record);
}

void screen_message(Console& con, std::string_view text) {
  write_line(con, kScreen, " ");
  screen_text(con, text);
}

bool read_line(Console& con, std::string& line, std::size_t width) {
  line.clear();
  bool got = false;
  // Nothing listed before a prompt or a dialogue's question waits in the block while the
  // user types (or ends the session).
  flush_printer(con);
  con.printer_holding = false;
  // An answer to a message that ended its line starts on a line of its own.
  if (con.screen != nullptr && con.screen_state == LineState::done) {
    emit(con, kScreen, "\n");
    con.screen_state = LineState::fresh;
  }
  if (take_interrupt()) con.interrupted = true;  // pressed since the last line: the command ends
  if (con.input_ended || con.interrupted) {
    got = false;
  } else if (con.use_readline) {
    if (con.screen) {
      // readline draws the prompt itself: return the carriage and let it redraw the line.
      *con.screen << '\r';
      con.screen->flush();
    }
    prepare_readline();
    char* typed = readline(con.screen_open_text.c_str());
    if (take_interrupt()) {
      con.interrupted = true;
    } else if (typed != nullptr) {
      got = true;
      line = typed;
      if (!line.empty()) add_history(typed);
    }
    std::free(typed);
    con.screen_open_text.clear();
    con.screen_state = LineState::fresh;
  } else if (con.input != nullptr) {
    if (con.screen) con.screen->flush();
    // A line is held to what any answer can use; the rest of a longer one is passed over
    // unread into memory, so that input without line ends (a device) cannot fill it.
    const LineRead read = read_bounded_line(*con.input, line, kLongestInputLine);
    if (read == LineRead::too_long) {
      for (int c = con.input->get(); c != '\n' && c != std::char_traits<char>::eof(); c = con.input->get()) {
      }
      con.input->clear(con.input->rdstate() & ~std::ios::failbit);
    }
    got = read != LineRead::end;
    // Only a terminal's session catches Ctrl-C; this lets an interrupt in hand end a read
    // of other input just as it ends a typed one.
    if (take_interrupt()) {
      con.interrupted = true;
      con.input->clear();
      got = false;
    }
    if (con.screen != nullptr) {
      // Nothing is echoed by a pipe: show the line, then end it, as a typed one would be.
      bool echoed = got && con.echo_input;
      if (echoed && !con.interrupted) {
        // The line and its end in one write.
        line.push_back('\n');
        emit(con, kScreen, line);
        line.pop_back();
      } else {
        if (echoed) emit(con, kScreen, line);
        if (con.interrupted && con.echo_input) emit(con, kScreen, "^C");
        if (echoed || con.interrupted || con.screen_state != LineState::fresh) emit(con, kScreen, "\n");
      }
    }
    con.screen_state = LineState::fresh;
  }
  if (!got) {
    if (!con.interrupted) con.input_ended = true;
    line.clear();
  }
  if (line.size() > width) line.resize(width);
  line.resize(width, ' ');
  return got;
}

void end_interrupt(Console& con) {
  take_interrupt();
  con.interrupted = false;
  con.output_stopped = false;
}

bool answer_is_yes(char answer, bool default_yes) {
  if (default_yes) return answer != 'n' && answer != 'N';
  return answer == 'y' || answer == 'Y';
}

bool read_yes_no(Console& con, bool default_yes) {
  std::string line;
  if (!read_line(con, line, 1)) return false;
  return answer_is_yes(line[0], default_yes);
}

bool printer_on(Console& con) {
  if (printer_is_on(con)) printer_off(con);
  con.printer_fd = ::open(con.printer_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  con.printer_pending = 0;
  con.printer_holding = false;
  con.printer_state = LineState::fresh;
  return printer_is_on(con);
}

void printer_off(Console& con) {
  if (!printer_is_on(con)) return;
  const bool closing = con.printer_state != LineState::fresh;
  if (closing) emit(con, kPrinter, "\n");
  if (!write_held(con, closing)) return;
  // A file system may report a failed write only at the close.
  if (::close(con.printer_fd) != 0 && errno != EINTR) {
    printer_lost(con, errno);
    return;
  }
  con.printer_fd = -1;
  con.printer_state = LineState::fresh;
}

void switch_printer(Console& con, bool on) {
  if (!on) {
    printer_off(con);
    con.output_unit = kScreen;
    return;
  }
  if (printer_on(con)) {
    con.output_unit = kPrinter;
  } else {
    // Reporting the printer as on while nothing can be written would lose the output.
    con.output_unit = kScreen;
    screen_message(con, " Printer file " + con.printer_path + " cannot be opened" + con.reenter_suffix);
  }
}

void finish_output(Console& con) {
  if (con.screen != nullptr) {
    if (con.screen_state != LineState::fresh) emit(con, kScreen, "\n");
    con.screen_state = LineState::fresh;
    con.screen->flush();
  }
  printer_off(con);
}

void write_margin(Console& con) {
  for (int i = 0; i < con.left_margin; ++i) out_open(con, " ");
}

void write_trimmed(Console& con, std::string_view text, int unit) {
  std::size_t n = text.find_last_not_of(' ');
  if (n == std::string_view::npos) return;
  for (std::size_t i = 0; i <= n; ++i) write_open(con, unit, text.substr(i, 1));
}

}  // namespace zt
