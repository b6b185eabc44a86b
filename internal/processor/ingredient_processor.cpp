/*
 * Creates, reads, updates, deletes and lists ingredients, and turns the stored rows into contract
 * responses. Create and update check the unit and the outlet against the organization before they
 * write, then read the row back and answer from that second read. Create and list take the
 * organization from their arguments, while the other calls take it from the request context.
 * Deletion first asks the recipe repository whether the ingredient is in use. Errors from the
 * repositories go back to the caller with no text added.
 */
#include "internal/processor/ingredient_processor.hpp"

#include "internal/mappers/ingredient_mapper.hpp"
#include "internal/processor/unit_processor.hpp"
#include "internal/util/paging.hpp"
#include "internal/util/uuid.hpp"

namespace pos::processor {

std::shared_ptr<IngredientProcessorImpl> NewIngredientProcessorImpl(
    std::shared_ptr<const repository::IngredientRepository> ingredients,
    std::shared_ptr<const repository::UnitRepository> units, std::shared_ptr<const repository::OutletRepository> outlets,
    std::shared_ptr<const repository::ProductRecipeRepository> recipes) {
  return std::make_shared<IngredientProcessorImpl>(std::move(ingredients), std::move(units), std::move(outlets),
                                                   std::move(recipes));
}

Result<contract::IngredientResponse> IngredientProcessorImpl::CreateIngredient(
    const Context& ctx, const contract::CreateIngredientRequest& req) const {
  // A missing, deleted or foreign unit: "record not found", nothing inserted.
  if (auto unit = unitRepo_->GetByID(ctx, req.unit_id, req.organization_id); !unit) return Fail(unit.error());
  // Still ahead of the insert, so a refused outlet leaves nothing behind. With both a bad unit and
  // a bad outlet, the unit's error is the one reported.
  if (auto st = CheckOwnOutlet(*outletRepo_, ctx, req.organization_id, req.outlet_id); !st) return Fail(st.error());
  entities::Ingredient row;
  row.ID = util::NewUUID();
  row.OrganizationID = req.organization_id;
  row.OutletID = req.outlet_id;
  row.Name = req.name;
  row.UnitID = req.unit_id;
  row.Cost = req.cost;
  row.Stock = req.stock;
  row.IsSemiFinished = req.is_semi_finished;
  row.IsActive = req.is_active;  // false is stored as the column default, true
  row.Metadata = req.metadata;   // absent: the column default, {}
  // One clock reading serves both columns, so a new row starts with equal creation and update
  // times.
  row.CreatedAt = row.UpdatedAt = Now();
  if (auto st = ingredientRepo_->Create(ctx, row); !st) return Fail(st.error());
  // The answer comes from the stored row and not from the local one, because columns filled by
  // their defaults differ from what was set above.
  auto saved = ingredientRepo_->GetByID(ctx, row.ID, req.organization_id);
  if (!saved) return Fail(saved.error());
  return mappers::IngredientEntityToResponse(*saved);
}

Result<contract::IngredientResponse> IngredientProcessorImpl::GetIngredientByID(const Context& ctx,
                                                                               const UUID& id) const {
  // The organization comes from the context, not from a parameter, so the lookup is tied to the
  // caller and not to anything in the request.
  auto row = ingredientRepo_->GetByID(ctx, id, appcontext::FromGinContext(ctx).OrganizationID);
  if (!row) return Fail(row.error());
  return mappers::IngredientEntityToResponse(*row);
}

// Every field the body carries replaces the stored one, absent ones included;
// an unchanged unit is not checked again.
Result<contract::IngredientResponse> IngredientProcessorImpl::UpdateIngredient(
    const Context& ctx, const UUID& id, const contract::UpdateIngredientRequest& req) const {
  const UUID org = appcontext::FromGinContext(ctx).OrganizationID;
  auto row = ingredientRepo_->GetByID(ctx, id, org);
  if (!row) return Fail(row.error());
  // The unit is looked up just when it changes: a row on unit A saved again with unit A skips the
  // lookup, while a move to unit B needs B to be found for the organization.
  if (req.unit_id != row->UnitID) {
    if (auto unit = unitRepo_->GetByID(ctx, req.unit_id, org); !unit) return Fail(unit.error());
  }
  // Unlike the unit, the outlet is checked on each update, even when it stays the same.
  if (auto st = CheckOwnOutlet(*outletRepo_, ctx, org, req.outlet_id); !st) return Fail(st.error());
  row->OutletID = req.outlet_id;
  row->Name = req.name;
  row->UnitID = req.unit_id;
  row->Cost = req.cost;
  row->Stock = req.stock;
  row->IsSemiFinished = req.is_semi_finished;
  row->IsActive = req.is_active;
  row->Metadata = req.metadata;  // absent: SQL NULL, read back as {}
  // CreatedAt is left as it was read, so the update carries the original creation time along.
  row->UpdatedAt = Now();
  if (auto st = ingredientRepo_->Update(ctx, *row); !st) return Fail(st.error());
  auto saved = ingredientRepo_->GetByID(ctx, id, org);
  if (!saved) return Fail(saved.error());
  return mappers::IngredientEntityToResponse(*saved);
}

Status IngredientProcessorImpl::DeleteIngredient(const Context& ctx, const UUID& id) const {
  const UUID org = appcontext::FromGinContext(ctx).OrganizationID;
  // Every later payment of a product whose recipe names it would fail.
  auto used = recipeRepo_->ExistsByIngredientID(ctx, id, org);
  if (!used) return Fail(used.error());
  // This refusal is a plain message, while a failed lookup one line earlier passes on the
  // repository's own error.
  if (*used) return Fail("ingredient is used by recipes");
  return ingredientRepo_->Delete(ctx, id, org);
}

Result<contract::PaginatedResponse> IngredientProcessorImpl::ListIngredients(const Context& ctx, const UUID& org_id,
                                                                            const std::optional<UUID>& outlet_id,
                                                                            std::int64_t page, std::int64_t limit,
                                                                            const std::string& search) const {
  auto rows = ingredientRepo_->GetAll(ctx, org_id, outlet_id, page, limit, search, std::nullopt);
  if (!rows) return Fail(rows.error());
  contract::PaginatedResponse out;
  for (const auto& i : rows->rows) out.data.push_back(mappers::IngredientEntityToResponse(i).ToJson());
  // The page and limit are echoed as the caller gave them, and the total comes from the
  // repository, not from the size of this page.
  out.pagination = {page, limit, rows->total, util::TotalPages(rows->total, limit)};
  return out;
}

}  // namespace pos::processor
