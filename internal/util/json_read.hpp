#pragma once
// JSON text read into an insertion-ordered value in time linear in its size.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

#include "internal/util/error.hpp"

namespace pos::util {

struct JsonReadLimits {
  std::size_t max_depth = 0;  // containers, the outermost included; 0: no bound
  bool refuse_nul = false;    // a NUL in any text (keys included) fails the read
};

// The value of `text`. The ordered json type's own builder looks each new key
// up among every key of its object read so far; this one does not. A repeated
// key keeps its first place and takes its last value, as that builder does.
// Fails with the parser's message (no excerpt of the text, which may hold a
// password), "exceeded max depth" or "NUL character in text"; a bound stops
// the read before anything past it is built.
Result<nlohmann::ordered_json> ReadJson(std::string_view text, const JsonReadLimits& limits = {});

}  // namespace pos::util
