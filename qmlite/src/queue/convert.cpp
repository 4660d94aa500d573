// Conversion through Unicode code points: decode the source, encode the target, and
// refuse (never substitute) what cannot be represented, so no data is silently changed.
#include "queue/convert.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qmlite {
namespace {

// CCSIDs of the four character sets handled; IsKnownCcsid accepts only these.
constexpr int kLatin1 = 819;
constexpr int kUtf8 = 1208;
constexpr int kEbcdicUs = 37;
constexpr int kEbcdicIntl = 500;

// One EBCDIC byte and the code point it stands for; BuildTable enters every pair in both
// directions.
struct EbcdicPair {
  unsigned char ebcdic;
  char32_t unicode;
};

// Characters where CCSIDs 37 and 500 agree.
constexpr EbcdicPair kCommonEbcdic[] = {
    {0x00, 0x00}, {0x05, '\t'}, {0x25, '\n'}, {0x0D, '\r'}, {0x40, ' '},  {0x7F, '"'},  {0x7B, '#'},
    {0x5B, '$'},  {0x6C, '%'},  {0x50, '&'},  {0x7D, '\''}, {0x4D, '('},  {0x5D, ')'},  {0x5C, '*'},
    {0x4E, '+'},  {0x6B, ','},  {0x60, '-'},  {0x4B, '.'},  {0x61, '/'},  {0x7A, ':'},  {0x5E, ';'},
    {0x4C, '<'},  {0x7E, '='},  {0x6E, '>'},  {0x6F, '?'},  {0x7C, '@'},  {0xE0, '\\'}, {0x6D, '_'},
    {0x79, '`'},  {0xC0, '{'},  {0xD0, '}'},  {0xA1, '~'},  {0x6A, 0xA6},
};
// The same seven characters sit at different bytes in 37 and 500, so each table takes exactly one
// of these two lists.
constexpr EbcdicPair kOnly37[] = {{0x5A, '!'}, {0xBA, '['},  {0xBB, ']'}, {0xB0, '^'},
                                  {0x4F, '|'}, {0x4A, 0xA2}, {0x5F, 0xAC}};
constexpr EbcdicPair kOnly500[] = {{0x4F, '!'}, {0x4A, '['},  {0x5A, ']'}, {0x5F, '^'},
                                   {0xBB, '|'}, {0xB0, 0xA2}, {0xBA, 0xAC}};

// Marks an EBCDIC byte with no character; it lies above every code point, so it cannot clash with
// a real one.
constexpr char32_t kNone = 0xFFFFFFFF;

// to_unicode is indexed by EBCDIC byte and from_latin1 by code point, which works because every
// mapped character is at most U+00FF.
struct EbcdicTable {
  std::array<char32_t, 256> to_unicode;
  std::array<int, 256> from_latin1;  // -1 where the character is missing
};

// Both arrays start as missing, then gain the shared characters, the letters in runs of nine, nine
// and eight consecutive bytes, the digits, and the set's own pairs.
EbcdicTable BuildTable(bool us) {
  EbcdicTable t;
  t.to_unicode.fill(kNone);
  t.from_latin1.fill(-1);
  auto add = [&t](const EbcdicPair& p) {
    t.to_unicode[p.ebcdic] = p.unicode;
    t.from_latin1[p.unicode] = p.ebcdic;
  };
  for (const auto& p : kCommonEbcdic) add(p);
  for (int i = 0; i < 9; ++i) {
    add({static_cast<unsigned char>(0xC1 + i), static_cast<char32_t>('A' + i)});
    add({static_cast<unsigned char>(0xD1 + i), static_cast<char32_t>('J' + i)});
    add({static_cast<unsigned char>(0x81 + i), static_cast<char32_t>('a' + i)});
    add({static_cast<unsigned char>(0x91 + i), static_cast<char32_t>('j' + i)});
  }
  for (int i = 0; i < 8; ++i) {
    add({static_cast<unsigned char>(0xE2 + i), static_cast<char32_t>('S' + i)});
    add({static_cast<unsigned char>(0xA2 + i), static_cast<char32_t>('s' + i)});
  }
  for (int i = 0; i < 10; ++i)
    add({static_cast<unsigned char>(0xF0 + i), static_cast<char32_t>('0' + i)});
  if (us) {
    for (const auto& p : kOnly37) add(p);
  } else {
    for (const auto& p : kOnly500) add(p);
  }
  return t;
}

// Both tables are built once, on the first call; any CCSID other than 37 gets the 500 table, so
// callers pass only an EBCDIC CCSID.
const EbcdicTable& Table(int ccsid) {
  static const EbcdicTable us = BuildTable(true);
  static const EbcdicTable intl = BuildTable(false);
  return ccsid == kEbcdicUs ? us : intl;
}

// Appends the code points of `in` to `out` and returns false at the first invalid sequence,
// leaving what it appended so far; for C3 A9 the lead gives 0x03 and the continuation 0x29, so cp
// becomes (0x03 << 6) | 0x29 = 0xE9.
bool DecodeUtf8(const std::string& in, std::vector<char32_t>& out) {
  std::size_t i = 0;
  while (i < in.size()) {
    auto c = static_cast<unsigned char>(in[i]);
    int extra;
    char32_t cp;
    if (c < 0x80) {
      extra = 0;
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // All `extra` continuation bytes must lie inside `in`, so a sequence cut off at the end is
    // refused.
    if (i + static_cast<std::size_t>(extra) >= in.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(in[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// Picks the length from the code point's range; ConvertText passes only decoded values, so none
// exceeds U+10FFFF or is a surrogate.
void EncodeUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool IsKnownCcsid(int ccsid) {
  return ccsid == kLatin1 || ccsid == kUtf8 || ccsid == kEbcdicUs || ccsid == kEbcdicIntl;
}

Conversion ConvertText(const std::string& in, int from, int to, std::string& out) {
  if (!IsKnownCcsid(from)) return Conversion::kUnknownSource;
  if (!IsKnownCcsid(to)) return Conversion::kUnknownTarget;
  out.clear();
  // The same CCSID copies the bytes unchecked, so invalid UTF-8 comes back as it went in.
  if (from == to) {
    out = in;
    return Conversion::kDone;
  }
  std::vector<char32_t> text;
  text.reserve(in.size());
  if (from == kUtf8) {
    if (!DecodeUtf8(in, text)) return Conversion::kNotConvertible;
  } else if (from == kLatin1) {
    for (char c : in) text.push_back(static_cast<unsigned char>(c));
  } else {
    const EbcdicTable& table = Table(from);
    for (char c : in) {
      char32_t cp = table.to_unicode[static_cast<unsigned char>(c)];
      if (cp == kNone) return Conversion::kNotConvertible;
      text.push_back(cp);
    }
  }
  for (char32_t cp : text) {
    if (to == kUtf8) {
      EncodeUtf8(cp, out);
    } else if (to == kLatin1) {
      // Stops at the first character the target lacks: UTF-8 "€" decodes to 0x20AC, above 0xFF, so
      // it gives kNotConvertible.
      if (cp > 0xFF) return Conversion::kNotConvertible;
      out += static_cast<char>(cp);
    } else {
      // The bound test comes first, since from_latin1 has only 256 entries.
      int b = cp > 0xFF ? -1 : Table(to).from_latin1[cp];
      if (b < 0) return Conversion::kNotConvertible;
      out += static_cast<char>(b);
    }
  }
  return Conversion::kDone;
}

}  // namespace qmlite
