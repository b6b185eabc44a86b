/*
 * Binds the customer request bodies to their JSON keys and writes a customer out as a JSON object.
 * Each JsonFields returns a reference to one table that pairs a key with a member pointer; ToJson
 * goes the other way, from filled struct to answer. A new request member needs its own .Field
 * entry, since the table knows no others.
 */
#include "internal/contract/customer_contract.hpp"

#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<CreateCustomerRequest>& CreateCustomerRequest::JsonFields() {
  using R = CreateCustomerRequest;
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid. C++ guarantees one initialisation even when first calls race.
  static const auto r = router::JsonRecord<R>("CreateCustomerRequest")
                            .Field("name", &R::name)
                            .Field("email", &R::email)
                            .Field("phone", &R::phone)
                            .Field("address", &R::address);
  return r;
}

const router::JsonRecord<UpdateCustomerRequest>& UpdateCustomerRequest::JsonFields() {
  using R = UpdateCustomerRequest;
  static const auto r = router::JsonRecord<R>("UpdateCustomerRequest")
                            .Field("name", &R::name)
                            .Field("email", &R::email)
                            .Field("phone", &R::phone)
                            .Field("address", &R::address)
                            .Field("is_active", &R::is_active);
  return r;
}

const router::JsonRecord<SetDefaultCustomerRequest>& SetDefaultCustomerRequest::JsonFields() {
  using R = SetDefaultCustomerRequest;
  static const auto r = router::JsonRecord<R>("SetDefaultCustomerRequest").Field("customer_id", &R::customer_id);
  return r;
}

Json CustomerResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["organization_id"] = util::ToString(organization_id);
  j["name"] = name;
  // Unset contact members drop their keys instead of writing null; a set but empty string is still
  // written as "".
  if (email) j["email"] = *email;
  if (phone) j["phone"] = *phone;
  if (address) j["address"] = *address;
  j["is_default"] = is_default;
  j["is_active"] = is_active;
  // Anything but an object, null included, is answered as {}, so this key holds an object in each
  // answer.
  j["metadata"] = metadata.value.is_object() ? SortedKeys(metadata.value) : Json::object();
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  return j;
}

}  // namespace pos::contract
