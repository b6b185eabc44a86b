/*
 * Ties the JSON keys of payment method bodies to their members and writes a stored method back as
 * JSON. Creation and update have separate tables because they accept different keys. In the
 * answer, an absent processor loses its key, and the configuration is left to a shared helper.
 */
#include "internal/contract/payment_method_contract.hpp"

#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<CreatePaymentMethodRequest>& CreatePaymentMethodRequest::JsonFields() {
  using R = CreatePaymentMethodRequest;
  // Both ids are bound from the body here, so code that uses the request must overwrite them with
  // the caller's after binding.
  static const auto r = router::JsonRecord<R>("CreatePaymentMethodRequest")
                            .Field("organization_id", &R::organization_id)
                            .Field("outlet_id", &R::outlet_id)
                            .Field("name", &R::name)
                            .Field("type", &R::type)
                            .Field("processor", &R::processor)
                            .Field("configuration", &R::configuration)
                            .Field("is_active", &R::is_active);
  return r;
}

const router::JsonRecord<UpdatePaymentMethodRequest>& UpdatePaymentMethodRequest::JsonFields() {
  using R = UpdatePaymentMethodRequest;
  // There is no entry for organization_id or outlet_id, so this table cannot move a method to
  // another owner.
  static const auto r = router::JsonRecord<R>("UpdatePaymentMethodRequest")
                            .Field("name", &R::name)
                            .Field("type", &R::type)
                            .Field("processor", &R::processor)
                            .Field("configuration", &R::configuration)
                            .Field("is_active", &R::is_active);
  return r;
}

Json PaymentMethodResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["organization_id"] = util::ToString(organization_id);
  j["name"] = name;
  j["type"] = type;
  if (processor) j["processor"] = *processor;
  // The helper receives the whole object and the key, not just a value, so that it can leave the
  // key out.
  PutObjectUnlessEmpty(j, "configuration", configuration.value);
  j["is_active"] = is_active;
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  return j;
}

}  // namespace pos::contract
