/*
 * Looks up the HTTP status of an envelope code in a fixed table, and defines the shared error
 * values as functions that build them on first use.
 */
#include "internal/constants/error_codes.hpp"

namespace pos::constants {

int MapErrorCodeToHttpStatus(std::string_view code) {
  struct Entry {
    std::string_view code;
    int status;
  };
  static constexpr Entry kHttpErrorMap[] = {
      {kCodeMissingValue, 400}, {kCodeFieldRules, 400}, {kCodeOutOfRange, 400},
      {kCodeInvalidValue, 400}, {kCodeNotFound, 404},   {kCodeInternal, 500},
      {kCodeServiceUnavailable, 503},
  };
  for (const auto& e : kHttpErrorMap) {
    if (e.code == code) return e.status;
  }
  return 500;
}

// The function-local static is built once, even when first calls race, and later calls return a
// reference to that same object. The function's own name is passed along with the text.
#define POS_SENTINEL(fn, text) \
  const Error& fn() {          \
    static const Error e = Error::Sentinel(text, #fn); \
    return e;                  \
  }
POS_SENTINEL(ErrPaymentMethodNameRequired, "payment method name is required")
POS_SENTINEL(ErrPaymentMethodTypeRequired, "payment method type is required")
POS_SENTINEL(ErrInvalidPaymentMethodType, "invalid payment method type")
POS_SENTINEL(ErrInvalidPageNumber, "page number must be greater than 0")
POS_SENTINEL(ErrInvalidLimit, "limit must be between 1 and 100")
#undef POS_SENTINEL

}  // namespace pos::constants
