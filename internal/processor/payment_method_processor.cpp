/*
 * Creates, reads, pages, updates and deletes an organization's payment methods and lists its
 * active ones. Names are kept unique within an organization in two stages: a lookup before the
 * write, then the unique violation the write itself may report, both answered with the same
 * message. Calls on an existing id go through ownMethod before they return or change anything, and
 * create and update answer with the row read back after the write.
 */
#include "internal/processor/payment_method_processor.hpp"

#include "internal/mappers/payment_method_mapper.hpp"
#include "internal/processor/processor_util.hpp"
#include "internal/util/paging.hpp"
#include "internal/util/strings.hpp"

namespace pos::processor {
namespace {

// Used by the check before a write and by the failed write itself, so a caller cannot tell, and
// need not care, which of the two caught the duplicate.
Error NameTaken(const std::string& name) {
  return Error(util::Cat({"payment method with name '", name, "' already exists for this organization"}));
}

}  // namespace

std::shared_ptr<PaymentMethodProcessorImpl> NewPaymentMethodProcessorImpl(
    std::shared_ptr<const repository::PaymentMethodRepository> repo) {
  return std::make_shared<PaymentMethodProcessorImpl>(std::move(repo));
}

// OwnedBy wraps a failed lookup and another organization's record in the same "payment method not
// found", so a foreign id is treated as a missing one.
Result<entities::PaymentMethod> PaymentMethodProcessorImpl::ownMethod(const Context& ctx, const UUID& id,
                                                                      const UUID& organization_id) const {
  return OwnedBy(paymentMethodRepo_->GetByID(ctx, id), organization_id, "payment method not found");
}

// exclude_id names a row whose name does not count as taken: nothing on create, the method's own
// id on update. A query that fails is returned as an error and never read as "free".
Status PaymentMethodProcessorImpl::checkNameFree(const Context& ctx, const UUID& organization_id,
                                                 const std::string& name,
                                                 const std::optional<UUID>& exclude_id) const {
  auto exists = paymentMethodRepo_->ExistsByName(ctx, organization_id, name, exclude_id);
  if (!exists) return Fail(exists.error().Wrap("failed to check payment method name uniqueness"));
  if (*exists) return Fail(NameTaken(name));
  return Ok();
}

Result<models::PaymentMethodResponse> PaymentMethodProcessorImpl::CreatePaymentMethod(
    const Context& ctx, const models::CreatePaymentMethodRequest& req) const {
  if (auto st = checkNameFree(ctx, req.organization_id, req.name, std::nullopt); !st) return Fail(st.error());

  entities::PaymentMethod m;
  m.OrganizationID = req.organization_id;
  m.Name = req.name;
  m.Type = req.type;
  m.Processor = req.processor;
  m.Configuration = req.configuration;
  // A flag left out means active, while an explicit false is kept.
  m.IsActive = req.is_active.value_or(true);
  if (auto st = paymentMethodRepo_->Create(ctx, m); !st) {
    // A concurrent create of the same name passed the check as well.
    if (st.error().is(ErrorKind::UniqueViolation)) return Fail(NameTaken(req.name));
    return Fail(st.error().Wrap("failed to create payment method"));
  }
  // Answers from the stored row, found by the ID the entity holds after Create, rather than from
  // the values sent.
  auto created = paymentMethodRepo_->GetByID(ctx, m.ID);
  if (!created) return Fail(created.error().Wrap("failed to retrieve created payment method"));
  return mappers::PaymentMethodEntityToResponse(*created);
}

Result<models::PaymentMethodResponse> PaymentMethodProcessorImpl::GetPaymentMethodByID(
    const Context& ctx, const UUID& id, const UUID& organization_id) const {
  auto m = ownMethod(ctx, id, organization_id);
  if (!m) return Fail(m.error());
  return mappers::PaymentMethodEntityToResponse(*m);
}

Result<models::ListPaymentMethodsResponse> PaymentMethodProcessorImpl::ListPaymentMethods(
    const Context& ctx, const models::ListPaymentMethodsRequest& req) const {
  // Filled by position, so the order of organization, type, active flag and search text must
  // follow the member order of PaymentMethodFilter.
  repository::PaymentMethodFilter filter{req.organization_id, req.type, req.is_active, req.search};
  auto page = paymentMethodRepo_->List(ctx, filter, req.limit, util::PageOffset(req.page, req.limit));
  if (!page) return Fail(page.error().Wrap("failed to list payment methods"));
  models::ListPaymentMethodsResponse out;
  out.payment_methods.reserve(page->rows.size());
  for (const auto& m : page->rows) out.payment_methods.push_back(mappers::PaymentMethodEntityToResponse(m));
  out.total_count = page->total;
  // The page and limit are returned as requested, while the number of pages is worked out from the
  // full count, not from the rows on this page.
  out.page = req.page;
  out.limit = req.limit;
  out.total_pages = util::TotalPages(page->total, req.limit);
  return out;
}

Result<models::PaymentMethodResponse> PaymentMethodProcessorImpl::UpdatePaymentMethod(
    const Context& ctx, const UUID& id, const models::UpdatePaymentMethodRequest& req,
    const UUID& organization_id) const {
  auto m = ownMethod(ctx, id, organization_id);
  if (!m) return Fail(m.error());
  // Only a name that differs from the stored one is looked up, so a form that sends the old name
  // back passes. The method's own id is excluded from the lookup.
  if (req.name && *req.name != m->Name) {
    if (auto st = checkNameFree(ctx, m->OrganizationID, *req.name, id); !st) return Fail(st.error());
  }

  db::Filters sets;
  if (req.name) sets.emplace_back("name", db::ToParam(*req.name));
  if (req.type) sets.emplace_back("type", db::ToParam(*req.type));
  if (req.processor) sets.emplace_back("processor", db::ToParam(*req.processor));
  // The configuration is a JSON value, not an optional, so null stands for "not given" and leaves
  // the column alone. An empty object is not null and replaces what was stored; nothing is merged
  // here.
  if (!req.configuration.value.is_null()) sets.emplace_back("configuration", db::ToParam(req.configuration));
  if (req.is_active) sets.emplace_back("is_active", db::ToParam(*req.is_active));
  if (auto st = paymentMethodRepo_->Update(ctx, id, sets); !st) {
    // A violation is put down to the name only when this request wrote one. Otherwise there is no
    // name to report, and the general error is returned.
    if (st.error().is(ErrorKind::UniqueViolation) && req.name) return Fail(NameTaken(*req.name));
    return Fail(st.error().Wrap("failed to update payment method"));
  }
  auto saved = paymentMethodRepo_->GetByID(ctx, id);
  if (!saved) return Fail(saved.error().Wrap("failed to retrieve updated payment method"));
  return mappers::PaymentMethodEntityToResponse(*saved);
}

Status PaymentMethodProcessorImpl::DeletePaymentMethod(const Context& ctx, const UUID& id,
                                                       const UUID& organization_id) const {
  // Fetched for the ownership check alone; without it a caller could delete another organization's
  // method by its id.
  auto m = ownMethod(ctx, id, organization_id);
  if (!m) return Fail(m.error());
  if (auto st = paymentMethodRepo_->Delete(ctx, id); !st) return Fail(st.error().Wrap("failed to delete payment method"));
  return Ok();
}

Result<std::vector<models::PaymentMethodResponse>> PaymentMethodProcessorImpl::GetActivePaymentMethodsByOrganization(
    const Context& ctx, const UUID& organization_id, const UUID& caller_organization_id) const {
  std::vector<models::PaymentMethodResponse> out;
  // Another organization's id gives an empty list, not an error, and no query is run for it.
  if (organization_id != caller_organization_id) return out;
  auto rows = paymentMethodRepo_->GetActiveByOrganizationID(ctx, organization_id);
  if (!rows) return Fail(rows.error().Wrap("failed to get active payment methods"));
  out.reserve(rows->size());
  for (const auto& m : *rows) out.push_back(mappers::PaymentMethodEntityToResponse(m));
  return out;
}

}  // namespace pos::processor
