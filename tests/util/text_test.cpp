#include "internal/util/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pos::util {
namespace {

TEST(IsStorableText, WellFormedUtf8WithoutNul) {
  struct Case {
    std::string text;
    bool storable;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\xb5", true},  // 2-, 3- and 4-byte sequences
      {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", true},                 // U+FFFF, U+10FFFF
      {"\xff", false},
      {"caf\xc3", false},                      // cut short
      {"\xc3(", false},                        // bad continuation
      {"\xc0\xaf", false},                     // overlong "/"
      {"\xe0\x80\xaf", false},                 // overlong, three bytes
      {"\xed\xa0\x80", false},                 // surrogate U+D800
      {"\xf4\x90\x80\x80", false},             // past U+10FFFF
      {"\x80", false},                         // lone continuation
      {std::string("a\0b", 3), false},         // NUL
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsStorableText(c.text), c.storable) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace pos::util
