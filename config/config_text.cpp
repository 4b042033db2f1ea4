// The built-in text block (value prompts and start-up banner of each build) and the
// scrambling that keeps the stored block free of blanks and control characters.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "config/config_file.h"
#include "lib/fixed_format.h"

namespace zcfg {

namespace {

// The texts are held plain here, and scrambled only when the file is written. The value
// prompts are those of the branch-type rows (circuit/branch_types.h), in line order.
constexpr const std::array<std::string_view, kValuePromptCount>& kValuePrompts = zenta::kValuePromptTexts;

// The banner lines that name the build; the rest of the banner is common.
struct BuildBanner {
  std::string_view title;
  std::string_view version;
  std::string_view cpu;
};

constexpr BuildBanner kStandardBanner{
    "      ZENTA  -  Small-Signal AC Circuit Analysis",
    "      Version 7_, 1 July 1993",
    "      Standard CPU (80286+, no coprocessor)",
};
constexpr BuildBanner kCoprocessorBanner{
    "      MZENTA  -  Small-Signal AC Circuit Analysis",
    "      Version 7M, 1 July 1993",
    "      80286+ CPU, with math coprocessor)",
};

constexpr std::string_view kTitleMark = "@title";
constexpr std::string_view kVersionMark = "@version";
constexpr std::string_view kCpuMark = "@cpu";

// Text lines 27 to 47. The last line is written twice at start-up, so it is blank.
constexpr std::array<std::string_view, kBannerLines> kBanner{{
    "",
    kTitleMark,
    kVersionMark,
    kCpuMark,
    "",
    "      Solves linear circuits of up to 200 branches and 40 nodes for:",
    "        - frequency response: output voltage, level in db, phase, group delay",
    "        - impedance at the node of solution: magnitude and phase, or R and X",
    "        - spectrum, time response and envelope for a waveform file (.ZWF)",
    "",
    "      Branch types: R, C, L, lossy L and C, series and parallel RL and RC,",
    "      signal and DC current sources, voltage- and current-controlled sources,",
    "      transformer, transmission line, transistor and operational amplifier.",
    "",
    "      Results go to the screen, or to the printer after  on  (back with  off).",
    "      Circuits are kept in .ZCI files, solutions in .ZSN files.",
    "",
    "      Type  hel  for help (file ZENTA.HLP),  exi  to leave the program.",
    "",
    "      ------------------------------------------------------------------",
    "",
}};

// The banner line as written by the build: the marks stand for its own lines.
constexpr std::string_view banner_text(std::string_view line, const BuildBanner& build) {
  if (line == kTitleMark) return build.title;
  if (line == kVersionMark) return build.version;
  if (line == kCpuMark) return build.cpu;
  return line;
}

constexpr bool plain_text_fits(std::string_view text, std::size_t width) {
  if (text.size() > width) return false;
  for (char c : text) {
    if (c < ' ' || c > '}') return false;  // '~' and above cannot be scrambled
  }
  return true;
}

constexpr bool prompts_fit() {
  for (std::string_view prompt : kValuePrompts) {
    if (!plain_text_fits(prompt, kValuePromptWidth)) return false;
    if (prompt.front() != ' ' || !prompt.ends_with(" :")) return false;
  }
  return true;
}

constexpr bool banner_fits(const BuildBanner& build) {
  for (std::string_view mark_or_line : kBanner) {
    std::string_view line = banner_text(mark_or_line, build);
    if (!plain_text_fits(line, kTextWidth) || (!line.empty() && line.front() != ' ')) return false;
  }
  return true;
}

static_assert(prompts_fit(), "a value prompt is wider than 48 columns or not scrambleable");
static_assert(banner_fits(kStandardBanner) && banner_fits(kCoprocessorBanner),
              "a banner line is wider than 80 columns or not scrambleable");

// Scrambling: a 31-bit linear congruential generator; per character two draws r1, r2 in
// 0..15 give the shift r2, plus half the code range when r1 exceeds the threshold.
constexpr std::uint32_t kScrambleSeed = 19930701u;
constexpr std::uint32_t kScrambleRange = 16;
constexpr std::uint32_t kScrambleThreshold = 7;
constexpr int kScrambleKey = 171;
constexpr int kHalfShift = 47;
constexpr int kCodeCount = 94;     // plain codes 32..125, stored codes 33..126
constexpr int kFirstPlain = 32;
constexpr int kFirstStored = 33;

struct ScrambleGenerator {
  std::uint32_t state = kScrambleSeed;

  constexpr std::uint32_t draw() {
    state = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return (state >> 16) % kScrambleRange;
  }
};

// The shift of every position of the block. The generator's sequence depends on nothing but
// its seed, so it is run once, when the program is compiled: drawing it at every start was a
// third of a start-up's work.
constexpr std::array<std::uint8_t, kTextLines * kTextWidth> kShifts = [] {
  std::array<std::uint8_t, kTextLines * kTextWidth> shifts{};
  ScrambleGenerator generator;
  generator.draw();  // the first value is discarded
  for (std::uint8_t& shift : shifts) {
    const std::uint32_t r1 = generator.draw();
    const std::uint32_t r2 = generator.draw();
    shift = static_cast<std::uint8_t>(r2 + (r1 > kScrambleThreshold ? kHalfShift : 0));
  }
  return shifts;
}();

int code_mod(int value) {
  const int rest = value % kCodeCount;  // in -93..93
  return rest < 0 ? rest + kCodeCount : rest;
}

// Turns the whole block; `map` turns one character with its position's shift.
template <typename Map>
std::array<std::string, kTextLines> transform_block(const std::array<std::string, kTextLines>& block,
                                                    Map map) {
  std::array<std::string, kTextLines> result;
  const std::uint8_t* shift = kShifts.data();
  for (int line = 0; line < kTextLines; ++line) {
    std::string text = zt::pad_right(block[line], kTextWidth);
    for (char& c : text) c = static_cast<char>(map(static_cast<unsigned char>(c), *shift++));
    result[line] = std::move(text);
  }
  return result;
}

}  // namespace

std::array<std::string, kTextLines> standard_text_block(bool coprocessor) {
  const BuildBanner& build = coprocessor ? kCoprocessorBanner : kStandardBanner;
  std::array<std::string, kTextLines> block;
  block.fill(std::string(kTextWidth, ' '));
  for (std::size_t i = 0; i < kValuePrompts.size(); ++i) {
    block[i] = zt::pad_right(kValuePrompts[i], kTextWidth);
  }
  for (std::size_t i = 0; i < kBanner.size(); ++i) {
    block[kFirstBannerLine - 1 + i] = zt::pad_right(banner_text(kBanner[i], build), kTextWidth);
  }
  return block;
}

std::array<std::string, kTextLines> scramble_text(const std::array<std::string, kTextLines>& plain) {
  return transform_block(plain, [](int p, int shift) {
    return kFirstStored + code_mod(kScrambleKey - p + shift);
  });
}

std::array<std::string, kTextLines> unscramble_text(const std::array<std::string, kTextLines>& stored) {
  return transform_block(stored, [](int c, int shift) {
    return kFirstPlain + code_mod(kScrambleKey + shift - (c - kFirstStored) - kFirstPlain);
  });
}

}  // namespace zcfg
