// A stream buffer that reads a file descriptor one byte at a time, so that nothing is read
// ahead: input not yet used stays there for a program started by the DOS escape.
#pragma once
#include <streambuf>

namespace zt {

class FdInputBuffer : public std::streambuf {
 public:
  explicit FdInputBuffer(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  char byte_ = 0;
};

}  // namespace zt
