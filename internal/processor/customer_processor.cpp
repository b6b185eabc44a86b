#include "internal/processor/customer_processor.hpp"

#include "internal/mappers/customer_mapper.hpp"
#include "internal/util/paging.hpp"

namespace pos::processor {
namespace {

// Built in one place so that a duplicate reads the same to the caller whether the early lookup or
// the database found it.
Error EmailTaken() { return Error("email already exists for this organization"); }

// "" means none: stored as NULL, so many customers may have none.
std::optional<std::string> Given(const std::string& s) {
  if (s.empty()) return std::nullopt;
  return s;
}

}  // namespace

std::shared_ptr<CustomerProcessorImpl> NewCustomerProcessorImpl(
    std::shared_ptr<const repository::CustomerRepository> repo) {
  return std::make_shared<CustomerProcessorImpl>(std::move(repo));
}

// Searches by id and organization together, so a customer of another organization is not found
// rather than refused. Lookup errors of whatever kind get the "customer not found" wrapping, with
// the original error kept inside.
Result<entities::Customer> CustomerProcessorImpl::ownCustomer(const Context& ctx, const UUID& id,
                                                              const UUID& organization_id) const {
  auto c = customerRepo_->GetByIDAndOrganization(ctx, id, organization_id);
  if (!c) return Fail(c.error().Wrap("customer not found"));
  return c;
}

Result<models::CustomerResponse> CustomerProcessorImpl::CreateCustomer(const Context& ctx,
                                                                       const models::CreateCustomerRequest& req,
                                                                       const UUID& organization_id) const {
  // A failing lookup counts as not found; the unique index still refuses a duplicate.
  if (!req.email.empty() && customerRepo_->GetByEmail(ctx, req.email, organization_id)) return Fail(EmailTaken());

  entities::Customer c;
  c.OrganizationID = organization_id;
  c.Name = req.name;
  c.Email = Given(req.email);
  c.Phone = Given(req.phone);
  c.Address = Given(req.address);
  // A new customer never starts as the default; that role is given through SetDefaultCustomer or
  // EnsureDefaultCustomer.
  c.IsDefault = false;
  c.IsActive = true;
  // Starts as an empty JSON object rather than null.
  c.Metadata = db::JsonMap{db::Json::object()};
  if (auto st = customerRepo_->Create(ctx, c); !st) {
    // Two requests with the same email can both pass the lookup above before either has written.
    // The second write then meets the unique index, and its error is turned into the same refusal
    // instead of a general failure.
    if (st.error().is(ErrorKind::UniqueViolation)) return Fail(EmailTaken());
    return Fail(st.error().Wrap("failed to create customer"));
  }
  return mappers::CustomerEntityToResponse(c);
}

Result<models::CustomerResponse> CustomerProcessorImpl::GetCustomer(const Context& ctx, const UUID& id,
                                                                    const UUID& organization_id) const {
  auto c = ownCustomer(ctx, id, organization_id);
  if (!c) return Fail(c.error());
  return mappers::CustomerEntityToResponse(*c);
}

Result<models::PaginatedCustomers> CustomerProcessorImpl::ListCustomers(const Context& ctx,
                                                                        const models::ListCustomersRequest& req,
                                                                        const UUID& organization_id) const {
  repository::CustomerListFilter filter{
      organization_id, req.search,     req.is_active, req.is_default,
      req.sort_by,     req.sort_order, req.limit,     util::PageOffset(req.page, req.limit)};
  auto page = customerRepo_->List(ctx, filter);
  if (!page) return Fail(page.error().Wrap("failed to list customers"));
  models::PaginatedCustomers out;
  out.data.reserve(page->rows.size());
  for (const auto& c : page->rows) out.data.push_back(mappers::CustomerEntityToResponse(c));
  out.pagination.page = req.page;
  out.pagination.limit = req.limit;
  out.pagination.total_count = page->total;
  out.pagination.total_pages = util::TotalPages(page->total, req.limit);
  return out;
}

Result<models::CustomerResponse> CustomerProcessorImpl::UpdateCustomer(const Context& ctx, const UUID& id,
                                                                       const models::UpdateCustomerRequest& req,
                                                                       const UUID& organization_id) const {
  auto c = ownCustomer(ctx, id, organization_id);
  if (!c) return Fail(c.error());
  // The lookup runs when the email really changes, including from none to some. The holder's id is
  // compared as well, because finding the same customer is no conflict. A lookup that finds nobody
  // or fails lets the update go on, and the unique index decides.
  if (req.email && (!c->Email || *req.email != *c->Email)) {
    auto holder = customerRepo_->GetByEmail(ctx, *req.email, organization_id);
    if (holder && holder->ID != c->ID) return Fail(EmailTaken());
  }

  // Only the given members are written; is_default never is, so a switch of the
  // default made meanwhile stays.
  db::Filters sets;
  // A member that is set is written even if it equals the stored value; an unset one leaves its
  // column alone.
  if (req.name) sets.emplace_back("name", db::ToParam(*req.name));
  if (req.email) sets.emplace_back("email", db::ToParam(*req.email));
  if (req.phone) sets.emplace_back("phone", db::ToParam(*req.phone));
  if (req.address) sets.emplace_back("address", db::ToParam(*req.address));
  if (req.is_active) sets.emplace_back("is_active", db::ToParam(*req.is_active));
  if (auto st = customerRepo_->Update(ctx, id, sets); !st) {
    // Another customer may have taken the email since the lookup, so the violation is translated
    // here as in CreateCustomer.
    if (st.error().is(ErrorKind::UniqueViolation)) return Fail(EmailTaken());
    return Fail(st.error().Wrap("failed to update customer"));
  }
  // Reading by id alone is enough because ownCustomer has already tied this id to the
  // organization. The read is needed since c still holds the values from before the update.
  auto saved = customerRepo_->GetByID(ctx, id);
  if (!saved) return Fail(saved.error().Wrap("failed to update customer"));
  return mappers::CustomerEntityToResponse(*saved);
}

Status CustomerProcessorImpl::DeleteCustomer(const Context& ctx, const UUID& id, const UUID& organization_id) const {
  auto c = ownCustomer(ctx, id, organization_id);
  if (!c) return Fail(c.error());
  // The flag comes from the row just loaded. To delete such a customer, another one has to be made
  // the default first.
  if (c->IsDefault) return Fail("cannot delete default customer");
  if (auto st = customerRepo_->Delete(ctx, id); !st) return Fail(st.error().Wrap("failed to delete customer"));
  return Ok();
}

Result<models::CustomerResponse> CustomerProcessorImpl::SetDefaultCustomer(const Context& ctx,
                                                                           const models::SetDefaultCustomerRequest& req,
                                                                           const UUID& organization_id) const {
  // The ownership check comes before the switch, so a foreign or unknown id fails without touching
  // the current default.
  auto c = ownCustomer(ctx, req.customer_id, organization_id);
  if (!c) return Fail(c.error());
  if (auto st = customerRepo_->SetAsDefault(ctx, c->ID, organization_id); !st) {
    return Fail(st.error().Wrap("failed to set default customer"));
  }
  // c was loaded before the switch and its IsDefault may be out of date, hence the second read.
  auto saved = customerRepo_->GetByID(ctx, c->ID);
  if (!saved) return Fail(saved.error().Wrap("failed to get updated customer"));
  return mappers::CustomerEntityToResponse(*saved);
}

Result<models::CustomerResponse> CustomerProcessorImpl::GetDefaultCustomer(const Context& ctx,
                                                                           const UUID& organization_id) const {
  // Reports a missing default as an error and creates nothing, in contrast to
  // EnsureDefaultCustomer below.
  auto c = customerRepo_->GetDefaultCustomer(ctx, organization_id);
  if (!c) return Fail(c.error().Wrap("default customer not found"));
  return mappers::CustomerEntityToResponse(*c);
}

Result<models::CustomerResponse> CustomerProcessorImpl::EnsureDefaultCustomer(const Context& ctx,
                                                                              const UUID& organization_id) const {
  // An existing default is returned as it is, so repeated calls do not create further ones once
  // the lookup succeeds. A lookup without a result, whatever its error, leads on to creation, and
  // just the error of that creation reaches the caller.
  if (auto c = customerRepo_->GetDefaultCustomer(ctx, organization_id)) return mappers::CustomerEntityToResponse(*c);
  auto created = customerRepo_->CreateDefaultCustomer(ctx, organization_id);
  if (!created) return Fail(created.error().Wrap("failed to create default customer"));
  return mappers::CustomerEntityToResponse(*created);
}

}  // namespace pos::processor
