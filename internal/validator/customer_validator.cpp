/*
 * Checks customer requests in two passes and rewrites their text on the way. First the shared
 * field validator applies a rule set to the text as received, and a failure there carries the
 * general validation code. Then the create, update and list checks trim members in place and apply
 * limits with more specific codes; the set-default check has the first pass only. A refused
 * request may already be partly rewritten.
 */
#include "internal/validator/customer_validator.hpp"

#include "internal/util/text.hpp"
#include "internal/validator/validator_util.hpp"

namespace pos::validator {
namespace {

// One optional text member: trimmed (and lower-cased where asked) in place,
// then neither empty nor longer than max bytes.
struct TextRule {
  std::string_view label;  // "name", "email", ...
  std::size_t max;
  std::string_view code;
  bool lower = false;
};

// Rewrites value before judging it, so the limit applies to the trimmed text: " Ann " becomes
// "Ann" and counts 3. max itself is allowed: a name of 255 bytes passes and one of 256 fails.
std::optional<CodedFailure> Normalise(std::string& value, const TextRule& r) {
  // std::string(...) makes a separate copy before value is overwritten, because the trimmed result
  // may refer to value's own characters.
  value = std::string(util::TrimSpace(r.lower ? util::ToLowerASCII(value) : value));
  if (value.empty()) return Refuse(std::string(r.label) + " cannot be empty or whitespace only", r.code);
  if (value.size() > r.max) {
    return Refuse(std::string(r.label) + " cannot exceed " + std::to_string(r.max) + " characters", r.code);
  }
  return std::nullopt;
}

const TextRule kName{"name", 255, kCustomerInvalidName};
const TextRule kEmail{"email", 255, kCustomerInvalidEmail, true};
const TextRule kPhone{"phone", 20, kCustomerInvalidPhone};
const TextRule kAddress{"address", 500, kCustomerInvalidAddress};

// Success becomes an empty result, and a failure keeps its message under the general code.
std::optional<CodedFailure> FieldRules(const Status& st) {
  if (st) return std::nullopt;
  return Refuse(st.error().message(), kCustomerValidationError);
}

}  // namespace

// Builds the four rule sets once for all later calls. Commas separate the rules in a string and
// they run left to right, so omitempty stands first to skip the rest for an absent value.
CustomerValidatorImpl::CustomerValidatorImpl(std::shared_ptr<const FieldValidator> validator)
    : validator_(std::move(validator)),
      createRules_(Rules<contract::CreateCustomerRequest>("CreateCustomerRequest")
                       .Field("Name", &contract::CreateCustomerRequest::name, "required")
                       .Field("Email", &contract::CreateCustomerRequest::email, "omitempty,email")),
      updateRules_(Rules<contract::UpdateCustomerRequest>("UpdateCustomerRequest")
                       .Field("Name", &contract::UpdateCustomerRequest::name, "omitempty,min=1")
                       .Field("Email", &contract::UpdateCustomerRequest::email, "omitempty,email")),
      listRules_(Rules<contract::ListCustomersRequest>("ListCustomersRequest")
                     .Field("Page", &contract::ListCustomersRequest::page, "min=1")
                     .Field("Limit", &contract::ListCustomersRequest::limit, "min=1,max=100")
                     .Field("SortBy", &contract::ListCustomersRequest::sort_by,
                            "omitempty,oneof=name email created_at updated_at")
                     .Field("SortOrder", &contract::ListCustomersRequest::sort_order, "omitempty,oneof=asc desc")),
      setDefaultRules_(Rules<contract::SetDefaultCustomerRequest>("SetDefaultCustomerRequest")
                           .Field("CustomerID", &contract::SetDefaultCustomerRequest::customer_id, "required")) {}

std::shared_ptr<CustomerValidatorImpl> NewCustomerValidator(std::shared_ptr<const FieldValidator> validator) {
  return std::make_shared<CustomerValidatorImpl>(std::move(validator));
}

std::optional<CodedFailure> CustomerValidatorImpl::ValidateCreateCustomerRequest(
    contract::CreateCustomerRequest& r) const {
  if (auto f = FieldRules(validator_->Struct(r, createRules_))) return f;
  // "required" lets "  " through because it is not empty; trimming turns it into "" and Normalise
  // refuses it as an invalid name.
  if (auto f = Normalise(r.name, kName)) return f;
  if (!r.email.empty()) {
    if (auto f = Normalise(r.email, kEmail)) return f;
  }
  // An empty phone counts as not given, but "  " enters Normalise and is refused once trimmed.
  if (!r.phone.empty()) {
    if (auto f = Normalise(r.phone, kPhone)) return f;
  }
  if (!r.address.empty()) {
    if (auto f = Normalise(r.address, kAddress)) return f;
  }
  return std::nullopt;
}

std::optional<CodedFailure> CustomerValidatorImpl::ValidateUpdateCustomerRequest(
    contract::UpdateCustomerRequest& r) const {
  if (auto f = FieldRules(validator_->Struct(r, updateRules_))) return f;
  // is_active counts as a change on its own, though it needs no text check below.
  if (!r.name && !r.email && !r.phone && !r.address && !r.is_active) {
    return Refuse("at least one field must be provided for update", kCustomerMissingFields);
  }
  // Holds pointers so that Normalise writes the trimmed text back into the request. The order
  // decides which failure is reported first.
  const std::pair<std::optional<std::string>*, const TextRule*> members[] = {
      {&r.name, &kName}, {&r.email, &kEmail}, {&r.phone, &kPhone}, {&r.address, &kAddress}};
  for (const auto& [value, rule] : members) {
    if (!*value) continue;
    if (auto f = Normalise(**value, *rule)) return f;
  }
  return std::nullopt;
}

std::optional<CodedFailure> CustomerValidatorImpl::ValidateListCustomersRequest(contract::ListCustomersRequest& r) const {
  if (auto f = FieldRules(validator_->Struct(r, listRules_))) return f;
  r.search = std::string(util::TrimSpace(r.search));
  // Measured after trimming, in bytes; blanks alone become an empty search and pass.
  if (r.search.size() > 100) return Refuse("search term cannot exceed 100 characters", kCustomerInvalidSearch);
  if (r.sort_by) {
    r.sort_by = util::ToLowerASCII(util::TrimSpace(*r.sort_by));
    const auto& s = *r.sort_by;
    if (s != "name" && s != "email" && s != "created_at" && s != "updated_at") {
      return Refuse("invalid sort field", kCustomerInvalidSortField);
    }
  }
  if (r.sort_order) {
    r.sort_order = util::ToLowerASCII(util::TrimSpace(*r.sort_order));
    if (*r.sort_order != "asc" && *r.sort_order != "desc") {
      return Refuse("sort order must be 'asc' or 'desc'", kCustomerInvalidSortOrder);
    }
  }
  return std::nullopt;
}

std::optional<CodedFailure> CustomerValidatorImpl::ValidateSetDefaultCustomerRequest(
    const contract::SetDefaultCustomerRequest& r) const {
  return FieldRules(validator_->Struct(r, setDefaultRules_));
}

}  // namespace pos::validator
