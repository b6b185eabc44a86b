#pragma once
#include <string_view>

#include "internal/util/error.hpp"

namespace pos::util {

// Whole text matches ^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}$ (no multiline:
// a trailing line break fails).
bool isValidEmail(std::string_view text);

// Whole text matches ^\+?[1-9]\d{1,14}$ with ASCII digits: E.164-like, 2 to 15 digits.
bool isValidPhone(std::string_view text);

// A validation error with field failures becomes one readable Error ("Name is
// required; Age must be at least 18"); any other error comes back unchanged.
Error formatValidationError(const Error& err);

}  // namespace pos::util
