/*
 * Trims, measures, checks and cuts text by walking its UTF-8 one sequence at a time. DecodeAt
 * gives TrimSpace the character itself, while SequenceAt gives Utf8Length and Utf8Prefix just a
 * byte count. Both take a malformed byte as a step of one, so these loops advance on any input.
 * IsStorableText has a stricter walk of its own and refuses such bytes.
 */
#include "internal/util/text.hpp"

namespace pos::util {
namespace {

bool IsWhiteSpace(char32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// Decodes one UTF-8 sequence at s[i], moving i past it; malformed input reads
// as a non-space of one byte.
char32_t DecodeAt(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The bound is tested before the byte is read, so a sequence cut off by the end of the text
  // falls back to the one-byte case.
  auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  auto bits = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
  char32_t r = 0xFFFD;
  std::size_t n = 1;
  if (b < 0x80) {
    r = b;
  } else if ((b & 0xE0) == 0xC0 && cont(1)) {
    r = (static_cast<char32_t>(b & 0x1F) << 6) | bits(1);
    n = 2;
  } else if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    r = (static_cast<char32_t>(b & 0x0F) << 12) | (bits(1) << 6) | bits(2);
    n = 3;
  } else if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    r = (static_cast<char32_t>(b & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
    n = 4;
  }
  i += n;
  return r;
}

}  // namespace

std::string_view TrimSpace(std::string_view text) {
  // Leading: walk forward over spaces.
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!IsWhiteSpace(DecodeAt(text, next))) break;
    begin = next;
  }
  // Trailing: the end of the last non-space sequence.
  std::size_t end = begin;
  // Sequences can't be decoded backwards here, so the walk goes on to the end and remembers where
  // the last non-space stopped. " a b " has begin 1 and end 2, then 4, giving "a b"; all-space
  // text leaves end at begin.
  for (std::size_t i = begin; i < text.size();) {
    if (!IsWhiteSpace(DecodeAt(text, i))) end = i;
  }
  return text.substr(begin, end - begin);
}

namespace {

// Bytes of the UTF-8 sequence at s[i]: a well-formed one whole, else the one
// malformed byte.
std::size_t SequenceAt(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  // 0 marks a byte that can't lead a sequence: a continuation byte, or 0xF8 and above.
  const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  bool ok = n > 0 && i + n <= s.size();
  for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  return ok ? n : 1;
}

}  // namespace

std::size_t Utf8Length(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) i += SequenceAt(s, i);
  return count;
}

bool IsStorableText(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0) return false;
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The range of the second byte depends on the first (Unicode table 3-7).
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms, so they fall through to the refusal.
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      // The raised floors (0xE0, 0xF0) shut out overlong forms; the lowered ceilings shut out
      // surrogates (0xED) and code points past U+10FFFF (0xF4).
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    const auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < lo || second > hi) return false;
    for (std::size_t k = 2; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = 0;
  // The early return leaves max_bytes below the size, so SequenceAt stays in range. "aé" (3 bytes)
  // cut to 2 steps through 0, 1 and 3, and keeps "a".
  for (std::size_t next = 0; next <= max_bytes; next += SequenceAt(text, next)) end = next;
  return text.substr(0, end);
}

std::string ToLowerASCII(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace pos::util
