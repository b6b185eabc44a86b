/*
 * Carries file data from row to internal record to HTTP body, and turns upload and update requests
 * into internal records. Both answer steps copy the same fourteen members by name, so a new member
 * must be added in both to reach the client.
 */
#include "internal/mappers/file_mapper.hpp"

namespace pos::mappers {

models::FileResponse FileEntityToResponse(const entities::File& f) {
  models::FileResponse r;
  r.id = f.ID;
  r.organization_id = f.OrganizationID;
  r.user_id = f.UserID;
  r.file_name = f.FileName;
  r.original_name = f.OriginalName;
  r.file_url = f.FileURL;
  r.file_size = f.FileSize;
  r.mime_type = f.MimeType;
  r.file_type = f.FileType;
  r.upload_path = f.UploadPath;
  r.is_public = f.IsPublic;
  // The row wraps its metadata in a column type; from here on only the inner value travels.
  r.metadata = f.Metadata.value;
  r.created_at = f.CreatedAt;
  r.updated_at = f.UpdatedAt;
  return r;
}

contract::FileResponse FileModelToContract(const models::FileResponse& f) {
  contract::FileResponse r;
  r.id = f.id;
  r.organization_id = f.organization_id;
  r.user_id = f.user_id;
  r.file_name = f.file_name;
  r.original_name = f.original_name;
  r.file_url = f.file_url;
  r.file_size = f.file_size;
  r.mime_type = f.mime_type;
  r.file_type = f.file_type;
  r.upload_path = f.upload_path;
  r.is_public = f.is_public;
  r.metadata = f.metadata;
  r.created_at = f.created_at;
  r.updated_at = f.updated_at;
  return r;
}

models::UploadFileRequest UploadFileRequestToModel(const contract::UploadFileRequest& req) {
  return {req.file_type, req.is_public};
}

models::UpdateFileRequest UpdateFileRequestToModel(const contract::UpdateFileRequest& req) {
  // Metadata starts as absent and is filled only when the request has it, so the model keeps "not
  // sent" apart from a sent value. The check also guards the read through the optional on the next
  // line.
  models::UpdateFileRequest out{req.is_public, std::nullopt};
  if (req.metadata) out.metadata = req.metadata->value;
  return out;
}

}  // namespace pos::mappers
