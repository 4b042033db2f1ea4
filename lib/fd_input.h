// A stream buffer over a file descriptor that reads whole blocks, yet can give a program
// started by the DOS escape exactly the input not yet used:
//  - a regular file is read in blocks; the hand-over seeks back over what was read ahead;
//  - a pipe is read by looking ahead with tee(2), which copies the waiting bytes without
//    taking them; the bytes used are taken from the pipe only at a refill or hand-over;
//  - anything else (a terminal, a socket, a device) is read one byte at a time.
#pragma once
#include <array>
#include <streambuf>

namespace zt {

class FdInputBuffer : public std::streambuf {
 public:
  enum class Mode { unknown, file, pipe, bytes };

  explicit FdInputBuffer(int fd) : fd_(fd) {}
  ~FdInputBuffer() override;
  FdInputBuffer(const FdInputBuffer&) = delete;
  FdInputBuffer& operator=(const FdInputBuffer&) = delete;

  // Makes the descriptor's position the first byte not yet delivered, and forgets what was
  // read ahead. Called before another program reads the descriptor, and at the end.
  void hand_over();
  Mode mode() const { return mode_; }
  // Forces one-byte reads: the reference path the block modes must agree with.
  void use_byte_reads() { mode_ = Mode::bytes; }

 protected:
  int_type underflow() override;
  int sync() override;

 private:
  void choose_mode();
  bool take_from_pipe(std::size_t count);  // removes bytes already looked at

  int fd_;
  Mode mode_ = Mode::unknown;
  int peek_read_ = -1;   // private pipe that receives the tee'd copy
  int peek_write_ = -1;
  // Not cleared: only the bytes read into it are ever looked at, and clearing 64 KiB was a
  // tenth of a piped start-up's work.
  std::array<char, 65536> block_;
};

// The one buffer on standard input, if a program has made one; hand_over_input() hands it
// over (nothing happens without one). Started programs call it before they run.
void register_standard_input(FdInputBuffer* buffer);
void hand_over_input();

}  // namespace zt
