/*
 * Peels prefix, braces and dashes off UUID text until 32 hex digits remain, which one loop
 * decodes; the other parsers call the strict one and drop its error text.
 */
#include "internal/util/uuid.hpp"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "internal/util/strings.hpp"

namespace pos::util {
namespace {

// Reads hex[0] to hex[31] unchecked, so callers must pass 32 characters; "a5" gives 10 << 4 | 5 =
// 165. On failure out may be partly filled.
bool ParseHex32(std::string_view hex, UUID& out) {
  for (size_t i = 0; i < 16; ++i) {
    int hi = HexDigitValue(hex[2 * i]), lo = HexDigitValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.data[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

}  // namespace

Result<UUID> ParseUUIDStrict(std::string_view s) {
  if (s.size() == 45 && s.substr(0, 9) == "urn:uuid:") s.remove_prefix(9);
  if (s.size() == 38) {
    if (s.front() != '{' || s.back() != '}') return Fail("invalid UUID format");
    s = s.substr(1, 36);
  }
  UUID id{};
  if (s.size() == 32) {
    if (!ParseHex32(s, id)) return Fail("invalid UUID format");
    return id;
  }
  if (s.size() != 36) return Fail("invalid UUID length: " + std::to_string(s.size()));
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return Fail("invalid UUID format");
  std::string hex;
  hex.reserve(32);
  for (char c : s) {
    if (c != '-') hex.push_back(c);
  }
  // Extra dashes outside the four fixed places leave fewer than 32 digits; the size test comes
  // first because ParseHex32 does not check the length.
  if (hex.size() != 32 || !ParseHex32(hex, id)) return Fail("invalid UUID format");
  return id;
}

std::optional<UUID> ParseUUID(std::string_view text) {
  auto r = ParseUUIDStrict(text);
  if (!r) return std::nullopt;
  return *r;
}

UUID ParseUUIDOrNil(std::string_view text) { return ParseUUID(text).value_or(UUID{}); }

std::string ToString(const UUID& id) { return boost::uuids::to_string(id); }

UUID NewUUID() {
  // One generator per thread, so threads share no generator state.
  thread_local boost::uuids::random_generator gen;
  return gen();
}

}  // namespace pos::util
