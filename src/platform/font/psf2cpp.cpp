// Build-time converter: reads an 8x8 PSF console font (PSF1 or PSF2, gzip or
// plain) and writes a C++ table of 256 glyphs indexed by Latin-1 code, found
// through the font's Unicode table. Control codes (0..31, 127..159) get blank
// glyphs; a printable Latin-1 character missing from the font is an error, so
// a changed font cannot silently lose letters.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

bool ReadGzip(const char* path, std::vector<std::uint8_t>& out) {
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  std::array<std::uint8_t, 4096> buf{};
  for (;;) {
    int n = gzread(f, buf.data(), static_cast<unsigned>(buf.size()));
    if (n < 0) {
      gzclose(f);
      return false;
    }
    if (n == 0) break;
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  gzclose(f);
  return true;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 sequence at d[pos]; returns false on a malformed one.
bool NextUtf8(const std::vector<std::uint8_t>& d, std::size_t& pos, std::size_t end, std::uint32_t& cp) {
  std::uint8_t b = d[pos];
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || pos + extra >= end) return false;
  cp = extra == 0 ? b : (b & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    if ((d[pos + i] & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (d[pos + i] & 0x3F);
  }
  pos += extra + 1;
  return true;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "psf2cpp: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: psf2cpp FONT.psf[.gz] OUT.cpp");
  std::vector<std::uint8_t> d;
  if (!ReadGzip(argv[1], d)) return Fail(std::string("cannot read ") + argv[1]);

  std::size_t glyphCount = 0, height = 0, width = 8, bytesPerGlyph = 0, glyphsAt = 0;
  bool psf2 = false, hasTable = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    glyphCount = (d[2] & 1) ? 512 : 256;
    hasTable = (d[2] & 2) != 0;
    height = bytesPerGlyph = d[3];
    glyphsAt = 4;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    glyphsAt = Le32(d, 8);
    hasTable = (Le32(d, 12) & 1) != 0;
    glyphCount = Le32(d, 16);
    bytesPerGlyph = Le32(d, 20);
    height = Le32(d, 24);
    width = Le32(d, 28);
  } else {
    return Fail("not a PSF font");
  }
  if (width != 8 || height != 8 || bytesPerGlyph != 8) return Fail("the font is not 8x8");
  if (!hasTable) return Fail("the font has no Unicode table");
  std::size_t tableAt = glyphsAt + glyphCount * bytesPerGlyph;
  if (tableAt > d.size()) return Fail("the font ends inside its glyphs");

  // Unicode code point -> glyph; only single code points, not sequences.
  std::map<std::uint32_t, std::size_t> glyphOf;
  std::size_t pos = tableAt;
  for (std::size_t g = 0; g < glyphCount && pos < d.size(); ++g) {
    bool inSequence = false;
    if (!psf2) {
      while (pos + 1 < d.size()) {
        std::uint32_t u = d[pos] | (d[pos + 1] << 8);
        pos += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) inSequence = true;
        else if (!inSequence) glyphOf.emplace(u, g);
      }
    } else {
      while (pos < d.size()) {
        std::uint8_t b = d[pos];
        if (b == 0xFF) { ++pos; break; }
        if (b == 0xFE) { ++pos; inSequence = true; continue; }
        std::uint32_t cp = 0;
        if (!NextUtf8(d, pos, d.size(), cp)) return Fail("bad UTF-8 in the Unicode table");
        if (!inSequence) glyphOf.emplace(cp, g);
      }
    }
  }

  std::ofstream out(argv[2], std::ios::binary);
  out << "// Generated at build time from " << argv[1] << " by psf2cpp. Do not edit.\n"
      << "#include \"platform/font/font8x8.h\"\n\n"
      << "namespace platform::font {\n\n"
      << "const std::uint8_t kGlyphs[256][8] = {\n";
  for (std::uint32_t c = 0; c < 256; ++c) {
    std::array<std::uint8_t, 8> rows{};
    bool control = c < 32 || (c >= 127 && c < 160);
    auto it = glyphOf.find(c);
    if (it != glyphOf.end() && !control) {
      for (std::size_t r = 0; r < 8; ++r) rows[r] = d[glyphsAt + it->second * bytesPerGlyph + r];
    } else if (!control) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", c);
      return Fail(std::string("the font has no glyph for ") + code);
    }
    out << "    {";
    for (std::size_t r = 0; r < 8; ++r) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", rows[r]);
      out << hex << (r < 7 ? ", " : "");
    }
    out << "},  // " << c << "\n";
  }
  out << "};\n\n}  // namespace platform::font\n";
  out.close();
  if (!out) return Fail(std::string("cannot write ") + argv[2]);
  return 0;
}
