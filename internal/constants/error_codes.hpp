#pragma once
// Error codes of the envelope and the HTTP status each answers with.
#include <string_view>

#include "internal/util/error.hpp"

namespace pos::constants {

inline constexpr std::string_view kCodeMissingValue = "303";   // body unreadable or required value missing
inline constexpr std::string_view kCodeFieldRules = "304";     // a request record fails its field rules
inline constexpr std::string_view kCodeOutOfRange = "305";     // out of range or of the wrong kind
inline constexpr std::string_view kCodeInvalidValue = "310";   // malformed identifier or invalid value
inline constexpr std::string_view kCodeNotFound = "404";
inline constexpr std::string_view kCodeInternal = "900";       // a failure below the handler
// The database ran out of time (lock or statement wait), could not be reached
// or kept, or the server did not run the request. Answers 503.
inline constexpr std::string_view kCodeServiceUnavailable = "service_unavailable";

// Word codes of the order, analytics and report routes; outside the table, so they answer 500.
inline constexpr std::string_view kCodeInvalidID = "invalid_id";
inline constexpr std::string_view kCodeInvalidRequest = "invalid_request";
inline constexpr std::string_view kCodeValidationFailed = "validation_failed";
inline constexpr std::string_view kCodeInvalidQueryParameters = "invalid_query_parameters";
inline constexpr std::string_view kCodeUnauthorized = "unauthorized";
inline constexpr std::string_view kCodeInternalError = "internal_error";

// HttpErrorMap: the status of a code; 500 for any code it does not hold.
int MapErrorCodeToHttpStatus(std::string_view code);

// Shared error values.
const Error& ErrPaymentMethodNameRequired();
const Error& ErrPaymentMethodTypeRequired();
const Error& ErrInvalidPaymentMethodType();
const Error& ErrInvalidPageNumber();
const Error& ErrInvalidLimit();

// Order kinds.
inline constexpr std::string_view kOrderTypeDineIn = "dine_in";
inline constexpr std::string_view kOrderTypeTakeout = "takeout";
inline constexpr std::string_view kOrderTypeDelivery = "delivery";
inline bool IsValidOrderType(std::string_view t) {
  return t == kOrderTypeDineIn || t == kOrderTypeTakeout || t == kOrderTypeDelivery;
}

}  // namespace pos::constants
