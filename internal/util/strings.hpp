#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace pos::util {

// Joins text pieces with one allocation.
inline std::string Cat(std::initializer_list<std::string_view> parts) {
  std::size_t n = 0;
  for (auto p : parts) n += p.size();
  std::string out;
  out.reserve(n);
  for (auto p : parts) out.append(p);
  return out;
}

}  // namespace pos::util
