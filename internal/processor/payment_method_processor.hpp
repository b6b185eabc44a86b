/*
 * Declares an interface for managing payment methods and an implementation that needs only the
 * payment method repository. Calls on one existing method take both its id and an organization id,
 * and the two private helpers hold the shared rules: one loads a method and confirms its
 * organization, the other tests whether a name is still free. Public methods combine these helpers
 * with the repository's writes and answer with response models or an error.
 */
#pragma once
// Business rules of an organization's payment methods: names unique within the
// organization, every read and change limited to the caller's organization.
#include <memory>
#include <vector>

#include "internal/models/payment_method_model.hpp"
#include "internal/repository/payment_method_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

class PaymentMethodProcessor {
 public:
  virtual ~PaymentMethodProcessor() = default;
  // The organization is read from the request and not passed separately. Fails with an "already
  // exists" error when the name is in use there.
  virtual Result<models::PaymentMethodResponse> CreatePaymentMethod(
      const Context& ctx, const models::CreatePaymentMethodRequest& req) const = 0;
  virtual Result<models::PaymentMethodResponse> GetPaymentMethodByID(const Context& ctx, const UUID& id,
                                                                     const UUID& organization_id) const = 0;
  // The organization to list is a member of the request, next to the optional filters and the
  // paging values.
  virtual Result<models::ListPaymentMethodsResponse> ListPaymentMethods(
      const Context& ctx, const models::ListPaymentMethodsRequest& req) const = 0;
  // Members absent from the request leave their columns unchanged. The answer is the row as loaded
  // after the write.
  virtual Result<models::PaymentMethodResponse> UpdatePaymentMethod(const Context& ctx, const UUID& id,
                                                                    const models::UpdatePaymentMethodRequest& req,
                                                                    const UUID& organization_id) const = 0;
  // An id of another organization fails with the same not-found error as an unknown id, so the
  // caller cannot tell the two apart.
  virtual Status DeletePaymentMethod(const Context& ctx, const UUID& id, const UUID& organization_id) const = 0;
  // Two organization ids on purpose: the one asked for and the one the caller belongs to. When
  // they differ the result is a successful empty list, so an empty answer does not prove that the
  // organization has no active methods.
  virtual Result<std::vector<models::PaymentMethodResponse>> GetActivePaymentMethodsByOrganization(
      const Context& ctx, const UUID& organization_id, const UUID& caller_organization_id) const = 0;
};

class PaymentMethodProcessorImpl final : public PaymentMethodProcessor {
 public:
  explicit PaymentMethodProcessorImpl(std::shared_ptr<const repository::PaymentMethodRepository> repo)
      : paymentMethodRepo_(std::move(repo)) {}

  Result<models::PaymentMethodResponse> CreatePaymentMethod(
      const Context& ctx, const models::CreatePaymentMethodRequest& req) const override;
  Result<models::PaymentMethodResponse> GetPaymentMethodByID(const Context& ctx, const UUID& id,
                                                             const UUID& organization_id) const override;
  Result<models::ListPaymentMethodsResponse> ListPaymentMethods(
      const Context& ctx, const models::ListPaymentMethodsRequest& req) const override;
  Result<models::PaymentMethodResponse> UpdatePaymentMethod(const Context& ctx, const UUID& id,
                                                            const models::UpdatePaymentMethodRequest& req,
                                                            const UUID& organization_id) const override;
  Status DeletePaymentMethod(const Context& ctx, const UUID& id, const UUID& organization_id) const override;
  Result<std::vector<models::PaymentMethodResponse>> GetActivePaymentMethodsByOrganization(
      const Context& ctx, const UUID& organization_id, const UUID& caller_organization_id) const override;

 private:
  // The method when it exists and belongs to the organization; otherwise
  // "payment method not found: record not found" (or the lookup's failure).
  Result<entities::PaymentMethod> ownMethod(const Context& ctx, const UUID& id, const UUID& organization_id) const;
  // Ok when the name is free, an error when it is taken or the query failed. It reserves nothing,
  // so the write that follows must still handle a unique violation.
  Status checkNameFree(const Context& ctx, const UUID& organization_id, const std::string& name,
                       const std::optional<UUID>& exclude_id) const;

  // Used for both the lookups and the writes; the class keeps no copy of the rows between calls,
  // so each call sees what the repository returns at that time.
  std::shared_ptr<const repository::PaymentMethodRepository> paymentMethodRepo_;
};

std::shared_ptr<PaymentMethodProcessorImpl> NewPaymentMethodProcessorImpl(
    std::shared_ptr<const repository::PaymentMethodRepository> repo);

}  // namespace pos::processor
