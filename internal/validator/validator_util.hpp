#pragma once
// Small pieces shared by the hand-written request checks.
#include <cstdint>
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

// The paging rule of the lists that refuse: page from 1, limit 1 to 100.
inline std::optional<CodedFailure> CheckPaging(std::int64_t page, std::int64_t limit) {
  if (page < 1) return Refuse("page must be at least 1", constants::kCodeInvalidValue);
  if (limit < 1 || limit > 100) return Refuse("limit must be between 1 and 100", constants::kCodeInvalidValue);
  return std::nullopt;
}

}  // namespace pos::validator
