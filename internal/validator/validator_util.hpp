#pragma once
// Small pieces shared by the hand-written request checks.
#include <optional>
#include <string>
#include <string_view>

#include "internal/constants/error_codes.hpp"
#include "internal/validator/organization_validator.hpp"

namespace pos::validator {

inline std::optional<CodedFailure> Refuse(std::string message, std::string_view code) {
  return CodedFailure{std::move(message), std::string(code)};
}

// A name of 1 to 255 bytes.
inline std::optional<CodedFailure> CheckNameLength(const std::string& name) {
  if (name.empty() || name.size() > 255) {
    return Refuse("name must be between 1 and 255 characters", constants::kCodeInvalidValue);
  }
  return std::nullopt;
}

}  // namespace pos::validator
