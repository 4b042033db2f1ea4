// Block reads with an exact hand-over; EINTR is retried everywhere.
#include "lib/fd_input.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zt {

namespace {

FdInputBuffer* g_standard_input = nullptr;

ssize_t read_retrying(int fd, char* into, std::size_t count) {
  for (;;) {
    ssize_t n = ::read(fd, into, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

FdInputBuffer::~FdInputBuffer() {
  hand_over();
  if (peek_read_ >= 0) ::close(peek_read_);
  if (peek_write_ >= 0) ::close(peek_write_);
  if (g_standard_input == this) g_standard_input = nullptr;
}

void FdInputBuffer::choose_mode() {
  struct stat st{};
  mode_ = Mode::bytes;
  if (::fstat(fd_, &st) != 0) return;
  if (S_ISREG(st.st_mode)) {
    // A file that cannot seek back keeps to single bytes.
    if (::lseek(fd_, 0, SEEK_CUR) >= 0) mode_ = Mode::file;
  } else if (S_ISFIFO(st.st_mode)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      peek_read_ = ends[0];
      peek_write_ = ends[1];
      mode_ = Mode::pipe;
    }
  }
}

bool FdInputBuffer::take_from_pipe(std::size_t count) {
  // The bytes were seen by tee, so they are there; the copy read here is thrown away.
  while (count > 0) {
    ssize_t n = read_retrying(fd_, block_.data(), count < block_.size() ? count : block_.size());
    if (n <= 0) return false;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

FdInputBuffer::int_type FdInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (mode_ == Mode::unknown) choose_mode();
  if (mode_ == Mode::pipe) {
    // Everything looked at so far was delivered: take it from the pipe, then look again.
    std::size_t used = static_cast<std::size_t>(egptr() - eback());
    setg(nullptr, nullptr, nullptr);
    if (!take_from_pipe(used)) return traits_type::eof();
    ssize_t copied;
    do {
      copied = ::tee(fd_, peek_write_, block_.size(), 0);
    } while (copied < 0 && errno == EINTR);
    if (copied < 0 && errno == EINVAL) {
      mode_ = Mode::bytes;  // not a pipe tee can read after all
    } else {
      if (copied <= 0) return traits_type::eof();
      std::size_t have = 0;
      while (have < static_cast<std::size_t>(copied)) {
        ssize_t n = read_retrying(peek_read_, block_.data() + have, static_cast<std::size_t>(copied) - have);
        if (n <= 0) return traits_type::eof();
        have += static_cast<std::size_t>(n);
      }
      setg(block_.data(), block_.data(), block_.data() + have);
      return traits_type::to_int_type(block_[0]);
    }
  }
  std::size_t want = mode_ == Mode::file ? block_.size() : 1;
  ssize_t n = read_retrying(fd_, block_.data(), want);
  if (n <= 0) return traits_type::eof();
  setg(block_.data(), block_.data(), block_.data() + n);
  return traits_type::to_int_type(block_[0]);
}

void FdInputBuffer::hand_over() {
  if (mode_ == Mode::file && egptr() > gptr()) {
    ::lseek(fd_, -static_cast<off_t>(egptr() - gptr()), SEEK_CUR);
  } else if (mode_ == Mode::pipe) {
    take_from_pipe(static_cast<std::size_t>(gptr() - eback()));
  }
  setg(nullptr, nullptr, nullptr);
}

int FdInputBuffer::sync() {
  hand_over();
  return 0;
}

void register_standard_input(FdInputBuffer* buffer) { g_standard_input = buffer; }

void hand_over_input() {
  if (g_standard_input != nullptr) g_standard_input->hand_over();
}

}  // namespace zt
