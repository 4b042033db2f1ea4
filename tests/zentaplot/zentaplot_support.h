// What the zentaplot tests share: running the real programs in a scratch directory, a
// small XML reader that checks well-formedness and hands back the elements, and a PNG
// reader for browser screenshots.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "../transcript_support.h"

namespace zptest {

// A scratch directory with ZENTA.CFG written by zentacfg.
struct Scratch {
  std::filesystem::path dir;
  // zentacfg gets end of input at once from /dev/null, so it cannot wait for an answer.
  explicit Scratch(const std::string& name) {
    dir = transcript::fresh_directory("zentaplot-" + name);
    transcript::run_in(dir, "'" + std::string(BIN_DIR) + "/zentacfg' </dev/null >/dev/null");
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  // A copy's destructor would remove the directory while the other object still uses it.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return dir / name; }
  // Runs a ZENTA session piped from `session`; returns its screen.
  std::string zenta(const std::string& session) const {
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the program reads it. A later call overwrites the session.
    std::ofstream(dir / "session.txt") << session;
    return transcript::run_in(dir, std::string(BIN_DIR) + "/zenta < session.txt").out;
  }
  // args goes into the command line unquoted, so the shell splits it at blanks; file names in it
  // are relative to dir.
  transcript::ProcessResult zentaplot(const std::string& args) const {
    return transcript::run_in(dir, std::string(BIN_DIR) + "/zentaplot " + args);
  }
};

inline std::string slurp(const std::filesystem::path& p) { return transcript::read_file(p); }

// Splits at every comma and knows no quoting, so it suits cells that contain no commas.
inline std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::string cell;
    for (char c : line) {
      if (c == ',') {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    // The last cell has no comma after it. A line ending in a comma therefore yields a final empty
    // cell, and "a,,b" yields three cells.
    cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// One start tag as parse_xml met it. The root has depth 0 and an empty path; depth equals the
// length of path.
struct Element {
  std::string name;
  std::map<std::string, std::string> attr;
  std::string text;   // character data directly inside, entities decoded
  int depth = 0;
  std::vector<std::string> path;  // names of the enclosing elements
};

// Parses `xml` as XML: the declaration, a doctype, comments, elements, attributes in
// quotes and the five predefined entities (and numeric ones). Returns "" when it is
// well-formed, else what is wrong and where.
inline std::string parse_xml(const std::string& xml, std::vector<Element>& out) {
  out.clear();
  // The innermost open element is last. Indexes are kept because out may move its elements as it
  // grows, which would break pointers.
  std::vector<std::size_t> open;  // indexes into out
  std::size_t i = 0;
  const std::size_t n = xml.size();
  // Captures i by reference. i moves on after a construct has been read whole, so the byte
  // reported is where the faulty construct starts.
  auto where = [&](const std::string& what) { return what + " at byte " + std::to_string(i); };
  // Fails on a raw '<', an '&' without a ';' and an unknown entity. A numeric entity becomes '?'
  // whatever its number, so tests cannot compare such characters.
  auto decode = [&](const std::string& s, std::string& d) -> bool {
    d.clear();
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (s[k] == '<') return false;
      if (s[k] != '&') {
        d += s[k];
        continue;
      }
      std::size_t e = s.find(';', k);
      if (e == std::string::npos) return false;
      std::string ent = s.substr(k + 1, e - k - 1);
      if (ent == "amp") d += '&';
      else if (ent == "lt") d += '<';
      else if (ent == "gt") d += '>';
      else if (ent == "quot") d += '"';
      else if (ent == "apos") d += '\'';
      else if (!ent.empty() && ent[0] == '#') d += '?';
      else return false;
      // Leaves k on the ';', and the loop's own increment steps past it.
      k = e;
    }
    return true;
  };
  bool root_seen = false;
  while (i < n) {
    if (xml[i] != '<') {
      std::size_t e = xml.find('<', i);
      if (e == std::string::npos) e = n;
      std::string text;
      if (!decode(xml.substr(i, e - i), text)) return where("bad character data");
      if (open.empty()) {
        if (text.find_first_not_of(" \t\r\n") != std::string::npos) return where("text outside the root element");
      } else {
        // Appends, because child elements split the text: in <a>x<b/>y</a> the text of a becomes
        // "xy".
        out[open.back()].text += text;
      }
      i = e;
      continue;
    }
    if (xml.compare(i, 5, "<?xml") == 0) {
      std::size_t e = xml.find("?>", i);
      if (e == std::string::npos || i != 0) return where("bad XML declaration");
      i = e + 2;
      continue;
    }
    if (xml.compare(i, 4, "<!--") == 0) {
      std::size_t e = xml.find("-->", i);
      if (e == std::string::npos) return where("unclosed comment");
      i = e + 3;
      continue;
    }
    if (xml.compare(i, 9, "<!DOCTYPE") == 0) {
      if (root_seen) return where("doctype after the root");
      std::size_t e = xml.find('>', i);
      if (e == std::string::npos) return where("unclosed doctype");
      i = e + 1;
      continue;
    }
    if (xml.compare(i, 2, "</") == 0) {
      std::size_t e = xml.find('>', i);
      if (e == std::string::npos) return where("unclosed end tag");
      std::string name = xml.substr(i + 2, e - i - 2);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      // An end tag must name the innermost open element, so <a><b></a></b> is refused at </a>.
      if (open.empty() || out[open.back()].name != name) return where("end tag </" + name + "> does not match");
      open.pop_back();
      i = e + 1;
      continue;
    }
    // Start tag.
    std::size_t k = i + 1;
    auto name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.'; };
    std::size_t s = k;
    while (k < n && name_char(xml[k])) ++k;
    // Constructs not handled above, such as CDATA sections, end up here, because '!' and '?' are
    // not name characters.
    if (k == s) return where("bad tag name");
    // An empty stack after a root has been seen means that the root is already closed.
    if (root_seen && open.empty()) return where("second root element");
    Element el;
    el.name = xml.substr(s, k - s);
    el.depth = static_cast<int>(open.size());
    for (std::size_t o : open) el.path.push_back(out[o].name);
    bool closed = false;
    for (;;) {
      while (k < n && std::isspace(static_cast<unsigned char>(xml[k]))) ++k;
      if (k >= n) return where("unclosed start tag");
      if (xml[k] == '>') {
        ++k;
        break;
      }
      if (xml.compare(k, 2, "/>") == 0) {
        k += 2;
        closed = true;
        break;
      }
      std::size_t a = k;
      while (k < n && name_char(xml[k])) ++k;
      if (k == a) return where("bad attribute in <" + el.name + ">");
      std::string an = xml.substr(a, k - a);
      if (k >= n || xml[k] != '=') return where("attribute " + an + " without a value");
      ++k;
      if (k >= n || (xml[k] != '"' && xml[k] != '\'')) return where("attribute " + an + " not quoted");
      char q = xml[k++];
      // Looks for the same quote character that opened the value, so the other kind may appear
      // inside it.
      std::size_t e = xml.find(q, k);
      if (e == std::string::npos) return where("unclosed attribute value");
      std::string v;
      if (!decode(xml.substr(k, e - k), v)) return where("bad attribute value of " + an);
      if (el.attr.count(an)) return where("attribute " + an + " twice");
      el.attr[an] = v;
      k = e + 1;
    }
    root_seen = true;
    // An element is stored when its start tag ends, so parents precede their children and out[0]
    // is the root. The tests rely on this document order.
    out.push_back(el);
    if (!closed) open.push_back(out.size() - 1);
    i = k;
  }
  if (!open.empty()) return "element <" + out[open.back()].name + "> is never closed";
  if (!root_seen) return "no root element";
  return "";
}

// An RGB image read from a PNG file (8-bit RGB or RGBA, not interlaced).
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row
};

// Returns "" on success, else the reason. It gathers the chunks, inflates the joined data and then
// undoes the row filters from the top down, since a row may depend on the one above.
inline std::string read_png(const std::string& bytes, Image& img) {
  // Reads a big-endian number. The casts to uint8_t keep bytes of 0x80 and above from being
  // sign-extended where char is signed.
  auto u32 = [&](std::size_t at) {
    return (std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])} << 8) | std::uint32_t{static_cast<std::uint8_t>(bytes[at + 3])};
  };
  if (bytes.size() < 8 || bytes.compare(1, 3, "PNG") != 0) return "not a PNG file";
  std::size_t at = 8;
  std::string idat;
  int depth = 0, color = 0, interlace = 0;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t len = u32(at);
    const std::string type = bytes.substr(at + 4, 4);
    // A chunk is length, type, data and checksum, 12 bytes besides the data. The checksum is
    // stepped over, not verified.
    if (at + 12 + len > bytes.size()) return "truncated chunk";
    if (type == "IHDR") {
      img.width = static_cast<int>(u32(at + 8));
      img.height = static_cast<int>(u32(at + 12));
      depth = static_cast<std::uint8_t>(bytes[at + 16]);
      color = static_cast<std::uint8_t>(bytes[at + 17]);
      interlace = static_cast<std::uint8_t>(bytes[at + 20]);
    } else if (type == "IDAT") {
      // The IDAT chunks together form a single zlib stream, so they must be joined before
      // inflating.
      idat += bytes.substr(at + 8, len);
    }
    at += 12 + len;
  }
  // depth starts at 0, so a file without an IHDR chunk is refused here too.
  if (depth != 8 || (color != 2 && color != 6) || interlace != 0) return "unsupported PNG form";
  const int channels = color == 6 ? 4 : 3;
  const std::size_t stride = static_cast<std::size_t>(img.width) * channels;
  // Each row carries one filter byte ahead of its pixels: 900 RGBA pixels take 3601 bytes.
  std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(img.height));
  uLongf raw_len = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &raw_len, reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())) != Z_OK ||
      raw_len != raw.size())
    return "cannot inflate the image data";
  // PNG filters treat the row above the first one as zeros.
  std::vector<std::uint8_t> prev(stride, 0), line(stride);
  img.rgb.assign(static_cast<std::size_t>(img.width) * img.height * 3, 0);
  for (int y = 0; y < img.height; ++y) {
    const std::uint8_t* src = &raw[static_cast<std::size_t>(y) * (stride + 1)];
    const int filter = src[0];
    for (std::size_t x = 0; x < stride; ++x) {
      // The neighbours are the same channel of the pixel to the left (a), above (b) and above left
      // (c); those beyond the left edge count as 0.
      const int a = x >= static_cast<std::size_t>(channels) ? line[x - channels] : 0;
      const int b = prev[x];
      const int c = x >= static_cast<std::size_t>(channels) ? prev[x - channels] : 0;
      int v = src[1 + x];
      switch (filter) {
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: {
          // Picks the neighbour nearest to a + b - c, ties going to a, then b. With a = 10, b = 20
          // and c = 15 the estimate is 15, so c is added.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: break;
      }
      // The filters work modulo 256, hence the mask.
      line[x] = static_cast<std::uint8_t>(v & 0xff);
    }
    for (int x = 0; x < img.width; ++x)
      for (int ch = 0; ch < 3; ++ch)
        img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3 + ch] = line[static_cast<std::size_t>(x) * channels + ch];
    // The next row needs this row's unfiltered bytes, all channels included, so alpha is dropped
    // in the copy to rgb and not here.
    prev = line;
  }
  return "";
}

}  // namespace zptest
