/*
 * Defines the query surface for reports and the class that answers it from a Postgres pool. A
 * caller fills one AnalyticsScope and passes it with the request context to one of six const
 * methods, each of which hands back its figures or an error inside a Result. The methods have no
 * required order: the pool is the implementation's single member, and no result feeds another
 * call.
 */
#pragma once
// Read-only aggregates over orders, order items, payments and the catalog of
// one organization (optionally one outlet) in a period. Periods are counted on
// the Asia/Jakarta clock; the stored timestamps are UTC.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/entities/entity_common.hpp"
#include "internal/models/analytics_model.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

// Which rows one analytics query reads.
struct AnalyticsScope {
  // Plain value where the outlet is optional, so a scope has no way to say "all organizations".
  UUID organization_id{};
  std::optional<UUID> outlet_id;  // absent: every outlet
  // With both ends included, periods that share an end overlap there: an order stamped exactly
  // Tuesday 00:00 counts in Monday 00:00 to Tuesday 00:00 and again in a period that starts at
  // Tuesday 00:00.
  Time from{};
  Time to{};  // both ends included
};

class AnalyticsRepository {
 public:
  virtual ~AnalyticsRepository() = default;
  virtual Result<std::vector<models::PaymentMethodAnalytics>> GetPaymentMethodAnalytics(
      const Context& ctx, const AnalyticsScope& scope) const = 0;
  // settled_only: only completed, paid orders that are neither void nor refunded.
  virtual Result<std::vector<models::SalesAnalytics>> GetSalesAnalytics(const Context& ctx, const AnalyticsScope& scope,
                                                                        const std::string& group_by,
                                                                        bool settled_only = false) const = 0;
  virtual Result<std::vector<models::ProductAnalytics>> GetProductAnalytics(const Context& ctx,
                                                                            const AnalyticsScope& scope,
                                                                            std::int64_t limit) const = 0;
  virtual Result<std::vector<models::ProductAnalyticsPerCategory>> GetProductAnalyticsPerCategory(
      const Context& ctx, const AnalyticsScope& scope) const = 0;
  virtual Result<models::DashboardOverview> GetDashboardOverview(const Context& ctx,
                                                                 const AnalyticsScope& scope) const = 0;
  // group_by is free text and not an enum, here as in the sales query, so the compiler cannot
  // catch a misspelt grouping.
  virtual Result<models::ProfitLossAnalytics> GetProfitLossAnalytics(const Context& ctx, const AnalyticsScope& scope,
                                                                     const std::string& group_by) const = 0;
};

class AnalyticsRepositoryImpl final : public AnalyticsRepository {
 public:
  explicit AnalyticsRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Result<std::vector<models::PaymentMethodAnalytics>> GetPaymentMethodAnalytics(
      const Context& ctx, const AnalyticsScope& scope) const override;
  // A default argument comes from the static type at the call, not from the override that runs.
  // This false must therefore match the one in the interface, or the same call would read
  // different rows through a base pointer.
  Result<std::vector<models::SalesAnalytics>> GetSalesAnalytics(const Context& ctx, const AnalyticsScope& scope,
                                                                const std::string& group_by,
                                                                bool settled_only = false) const override;
  Result<std::vector<models::ProductAnalytics>> GetProductAnalytics(const Context& ctx, const AnalyticsScope& scope,
                                                                    std::int64_t limit) const override;
  Result<std::vector<models::ProductAnalyticsPerCategory>> GetProductAnalyticsPerCategory(
      const Context& ctx, const AnalyticsScope& scope) const override;
  Result<models::DashboardOverview> GetDashboardOverview(const Context& ctx,
                                                         const AnalyticsScope& scope) const override;
  Result<models::ProfitLossAnalytics> GetProfitLossAnalytics(const Context& ctx, const AnalyticsScope& scope,
                                                             const std::string& group_by) const override;

 private:
  // Shared ownership keeps the pool alive as long as the repository. The const methods can still
  // use it freely, since a const shared_ptr does not make its target const.
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<AnalyticsRepositoryImpl> NewAnalyticsRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
