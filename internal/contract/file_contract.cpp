/*
 * Binds the file update body and writes single files and file lists as JSON. Only is_public and
 * metadata have keys in the update table, so names, paths and sizes cannot be reached through that
 * body.
 */
#include "internal/contract/file_contract.hpp"

#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<UpdateFileRequest>& UpdateFileRequest::JsonFields() {
  using R = UpdateFileRequest;
  static const auto r =
      router::JsonRecord<R>("UpdateFileRequest").Field("is_public", &R::is_public).Field("metadata", &R::metadata);
  return r;
}

Json FileResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["organization_id"] = util::ToString(organization_id);
  j["user_id"] = util::ToString(user_id);
  j["file_name"] = file_name;
  j["original_name"] = original_name;
  j["file_url"] = file_url;
  j["file_size"] = file_size;
  j["mime_type"] = mime_type;
  j["file_type"] = file_type;
  j["upload_path"] = upload_path;
  j["is_public"] = is_public;
  PutObjectUnlessEmpty(j, "metadata", metadata);
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  return j;
}

Json ListFilesResponse::ToJson() const {
  // The last four arguments are all std::int64_t, so a swapped pair would still compile and only
  // show up as wrong paging numbers.
  return FlatList("files", files, total_count, page, limit, total_pages);
}

}  // namespace pos::contract
