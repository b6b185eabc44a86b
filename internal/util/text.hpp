#pragma once
// Trimming, measuring and case folding of request texts.
#include <cstddef>
#include <string>
#include <string_view>

namespace pos::util {

// The text without white space (Unicode White_Space, read as UTF-8) at either end.
std::string_view TrimSpace(std::string_view text);

// Empty once TrimSpace has run.
inline bool IsBlank(std::string_view text) { return TrimSpace(text).empty(); }

// Characters, not bytes, as the database counts them; a malformed byte counts
// as one character.
std::size_t Utf8Length(std::string_view text);

// Well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF) without NUL: text a PostgreSQL UTF-8 database can hold.
bool IsStorableText(std::string_view text);

// The longest start of the text of at most max_bytes bytes that ends between
// two UTF-8 sequences (a malformed byte counts as a sequence of its own).
std::string_view Utf8Prefix(std::string_view text, std::size_t max_bytes);

// ASCII letters lowered, every other byte kept.
std::string ToLowerASCII(std::string_view text);

}  // namespace pos::util
