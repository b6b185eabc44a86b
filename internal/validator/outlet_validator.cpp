/*
 * Checks outlet requests in two ways: page, limit, phone and tax rate by direct comparison;
 * business type, name and address by rule sets handed to the shared FieldValidator. The
 * constructor builds the rule sets once and the check methods only read them. Struct's own error
 * text is not passed on; a fixed message chosen here replaces it.
 */
#include "internal/validator/outlet_validator.hpp"

#include "internal/constants/error_codes.hpp"

namespace pos::validator {
namespace {

using constants::kCodeInvalidValue;

std::optional<CodedFailure> Refuse(std::string message) {
  return CodedFailure{std::move(message), std::string(kCodeInvalidValue)};
}

}  // namespace

bool IsE164(std::string_view phone) {
  if (phone.empty() || phone.front() != '+') return false;
  const std::string_view digits = phone.substr(1);
  // The plus sign is not counted: +1234567 has 7 digits and passes, +123456 has 6 and fails.
  if (digits.size() < 7 || digits.size() > 15) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Text rules count characters; a member is checked only when it is given.
OutletValidatorImpl::OutletValidatorImpl(std::shared_ptr<const FieldValidator> validator)
    : validator_(std::move(validator)),
      listRules_(Rules<contract::ListOutletsRequest>("ListOutletsRequest")
                     .Field("BusinessType", &contract::ListOutletsRequest::business_type,
                            "omitempty,oneof=restaurant cafe bar fastfood retail")),
      updateRules_(Rules<contract::UpdateOutletRequest>("UpdateOutletRequest")
                       .Field("Name", &contract::UpdateOutletRequest::name, "omitempty,min=1,max=255")
                       .Field("Address", &contract::UpdateOutletRequest::address, "omitempty,min=1,max=500")) {}

std::shared_ptr<OutletValidatorImpl> NewOutletValidator(std::shared_ptr<const FieldValidator> validator) {
  return std::make_shared<OutletValidatorImpl>(std::move(validator));
}

std::optional<CodedFailure> OutletValidatorImpl::ValidateListOutletsRequest(
    const contract::ListOutletsRequest& r) const {
  if (r.page < 1) return Refuse("page must be greater than 0");
  if (r.limit < 1) return Refuse("limit must be greater than 0");
  if (r.limit > 100) return Refuse("limit cannot exceed 100");
  // listRules_ holds the business type alone, so any failure of Struct can take this one text.
  if (!validator_->Struct(r, listRules_)) return Refuse("invalid business type");
  return std::nullopt;
}

std::optional<CodedFailure> OutletValidatorImpl::ValidateUpdateOutletRequest(
    const contract::UpdateOutletRequest& r) const {
  if (auto st = validator_->Struct(r, updateRules_); !st) {
    const auto& failures = st.error().field_errors();
    // The text must equal the label given to updateRules_ in the constructor; if they differ, an
    // address failure is answered with the name message.
    if (!failures.empty() && failures.front().field == "Address") {
      return Refuse("address must be between 1 and 500 characters");
    }
    return Refuse("name must be between 1 and 255 characters");
  }
  if (r.phone_number && !IsE164(*r.phone_number)) return Refuse("invalid phone number format");
  // The rate is a fraction: 0.1 passes and 10 is refused. Negating the whole range also refuses
  // NaN, for which both comparisons are false.
  if (r.tax_rate && !(*r.tax_rate >= 0 && *r.tax_rate <= 1)) return Refuse("tax rate must be between 0 and 1");
  return std::nullopt;
}

}  // namespace pos::validator
