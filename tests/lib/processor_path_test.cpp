// The one processor-path choice: what the processor has, what a test sets, and that both
// trigonometric kernels follow it unless a path of their own was chosen.
#include "lib/processor_path.h"

#include <gtest/gtest.h>

#include "lib/fast_trig.h"
#include "lib/float_trig.h"

namespace {

using zt::ProcessorPath;
using zt::TrigPath;

// Leaves every choice to the program after the test.
struct ProcessorPathTest : ::testing::Test {
  void TearDown() override {
    zt::set_processor_path(ProcessorPath::automatic);
    zt::set_trig_path(TrigPath::automatic);
    zt::set_float_trig_path(TrigPath::automatic);
  }
};

TEST_F(ProcessorPathTest, AvailabilityIsWhatTheProcessorHas) {
  EXPECT_TRUE(zt::processor_path_available(ProcessorPath::automatic));
  EXPECT_TRUE(zt::processor_path_available(ProcessorPath::portable));
#if defined(__x86_64__)
  EXPECT_EQ(zt::processor_path_available(ProcessorPath::avx2), __builtin_cpu_supports("avx2") != 0);
#else
  EXPECT_FALSE(zt::processor_path_available(ProcessorPath::avx2));
#endif
  // automatic resolves to the fastest, never to itself.
  const ProcessorPath fastest =
      zt::processor_path_available(ProcessorPath::avx2) ? ProcessorPath::avx2 : ProcessorPath::portable;
  EXPECT_EQ(zt::processor_path(), fastest);
}

TEST_F(ProcessorPathTest, PortableHoldsBothKernelsToTheirPortableForms) {
  ASSERT_TRUE(zt::set_processor_path(ProcessorPath::portable));
  EXPECT_EQ(zt::processor_path(), ProcessorPath::portable);
  EXPECT_EQ(zt::trig_path(), TrigPath::portable);
  // The single-precision kernel runs only where it gave the library's bits.
  const TrigPath float_path = zt::float_trig_path();
  EXPECT_EQ(float_path, zt::float_trig_path_available(TrigPath::portable) ? TrigPath::portable : TrigPath::reference);
  // A kernel's own choice still wins; automatic returns it to the processor path.
  ASSERT_TRUE(zt::set_trig_path(TrigPath::reference));
  EXPECT_EQ(zt::trig_path(), TrigPath::reference);
  ASSERT_TRUE(zt::set_trig_path(TrigPath::automatic));
  EXPECT_EQ(zt::trig_path(), TrigPath::portable);
  // Back to automatic: the fastest again, on both kernels.
  ASSERT_TRUE(zt::set_processor_path(ProcessorPath::automatic));
  if (!zt::processor_path_available(ProcessorPath::avx2)) return;
  EXPECT_EQ(zt::trig_path(), TrigPath::avx2);
  if (zt::float_trig_path_available(TrigPath::avx2)) {
    EXPECT_EQ(zt::float_trig_path(), TrigPath::avx2);
  }
}

TEST_F(ProcessorPathTest, AMissingPathIsRefusedAndChangesNothing) {
  ASSERT_TRUE(zt::set_processor_path(ProcessorPath::portable));
  if (zt::processor_path_available(ProcessorPath::avx2)) {
    ASSERT_TRUE(zt::set_processor_path(ProcessorPath::avx2));
    EXPECT_EQ(zt::processor_path(), ProcessorPath::avx2);
    EXPECT_EQ(zt::trig_path(), TrigPath::avx2);
    return;
  }
  EXPECT_FALSE(zt::set_processor_path(ProcessorPath::avx2));
  EXPECT_EQ(zt::processor_path(), ProcessorPath::portable);
  EXPECT_FALSE(zt::set_trig_path(TrigPath::avx2));
}

}  // namespace
