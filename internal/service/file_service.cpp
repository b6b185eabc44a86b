/*
 * Checks the ids of file requests, calls the processor and maps its records to contract bodies.
 * Nil ids are refused before the processor is reached, and processor errors are wrapped with a
 * text naming the operation that failed. Lookups by organization or user share one helper that
 * converts the whole list.
 */
#include "internal/service/file_service.hpp"

#include "internal/mappers/file_mapper.hpp"

namespace pos::service {
namespace {

// Keeps the order of the input. An empty input gives a successful empty list, not an error.
Result<std::vector<contract::FileResponse>> ToContracts(const std::vector<models::FileResponse>& files) {
  std::vector<contract::FileResponse> out;
  out.reserve(files.size());
  for (const auto& f : files) out.push_back(mappers::FileModelToContract(f));
  return out;
}

}  // namespace

std::shared_ptr<FileServiceImpl> NewFileService(std::shared_ptr<const processor::FileProcessor> processor) {
  return std::make_shared<FileServiceImpl>(std::move(processor));
}

Result<contract::FileResponse> FileServiceImpl::UploadFile(const Context& ctx, const models::UploadedFile* file,
                                                           const contract::UploadFileRequest* req,
                                                           const UUID& organization_id, const UUID& user_id) const {
  // This check must stay ahead of the mapping below, which dereferences req. The checks stop at
  // the first failure: a null request with a nil organization id reports only the request.
  if (!req) return Fail(Error("request cannot be nil").Wrap("validation error"));
  if (organization_id.is_nil()) return Fail("organization ID is required");
  if (user_id.is_nil()) return Fail("user ID is required");
  // Only req is tested for null in this method; file goes on to the processor as received.
  auto saved =
      fileProcessor_->UploadFile(ctx, file, mappers::UploadFileRequestToModel(*req), organization_id, user_id);
  // The added text tells a processor failure apart from the refusals above, which are returned
  // without it.
  if (!saved) return Fail(saved.error().Wrap("failed to upload file"));
  return mappers::FileModelToContract(*saved);
}

Result<contract::FileResponse> FileServiceImpl::GetFileByID(const Context& ctx, const UUID& id) const {
  // A nil id ends here, so no lookup is attempted for it.
  if (id.is_nil()) return Fail("invalid file ID");
  auto file = fileProcessor_->GetFileByID(ctx, id);
  if (!file) return Fail(file.error().Wrap("failed to get file"));
  return mappers::FileModelToContract(*file);
}

Result<contract::FileResponse> FileServiceImpl::UpdateFile(const Context& ctx, const UUID& id,
                                                           const contract::UpdateFileRequest& req) const {
  if (id.is_nil()) return Fail("invalid file ID");
  // The id is passed beside the mapped body, since it selects the file and is not part of the
  // request.
  auto file = fileProcessor_->UpdateFile(ctx, id, mappers::UpdateFileRequestToModel(req));
  if (!file) return Fail(file.error().Wrap("failed to update file"));
  return mappers::FileModelToContract(*file);
}

Result<std::vector<contract::FileResponse>> FileServiceImpl::GetFileByOrganizationID(
    const Context& ctx, const UUID& organization_id) const {
  if (organization_id.is_nil()) return Fail("invalid organization ID");
  auto files = fileProcessor_->GetFileByOrganizationID(ctx, organization_id);
  if (!files) return Fail(files.error().Wrap("failed to get files by organization"));
  // Reached only with a valid result, so no matching files means an empty list.
  return ToContracts(*files);
}

Result<std::vector<contract::FileResponse>> FileServiceImpl::GetFileByUserID(const Context& ctx,
                                                                            const UUID& user_id) const {
  if (user_id.is_nil()) return Fail("invalid user ID");
  auto files = fileProcessor_->GetFileByUserID(ctx, user_id);
  if (!files) return Fail(files.error().Wrap("failed to get files by user"));
  return ToContracts(*files);
}

}  // namespace pos::service
