// One-byte reads with read(2); EINTR is retried.
#include "lib/fd_input.h"

#include <cerrno>

#include <unistd.h>

namespace zt {

FdInputBuffer::int_type FdInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    ssize_t n = ::read(fd_, &byte_, 1);
    if (n == 1) {
      setg(&byte_, &byte_, &byte_ + 1);
      return traits_type::to_int_type(byte_);
    }
    if (n < 0 && errno == EINTR) continue;
    return traits_type::eof();
  }
}

}  // namespace zt
