#include "internal/handler/file_handler.hpp"

#include "internal/logger/logger.hpp"
#include "internal/router/binding.hpp"
#include "internal/router/multipart.hpp"
#include "internal/util/strings.hpp"

namespace pos::handler {
namespace {

constexpr std::string_view kUpload = "FileHandler::UploadFile";
constexpr std::string_view kGet = "FileHandler::GetFileByID";
constexpr std::string_view kUpdate = "FileHandler::UpdateFile";
constexpr std::string_view kByOrganization = "FileHandler::GetFilesByOrganization";
constexpr std::string_view kByUser = "FileHandler::GetFilesByUser";

void LogFailure(router::Context& c, std::string_view op, std::string_view what, const Error& err) {
  logger::FromContext(c.Ctx()).WithError(err).Error(util::Cat({op, " -> ", what}));
}

contract::Json ListBody(const std::vector<contract::FileResponse>& files) {
  contract::ListFilesResponse out;
  out.files = files;
  out.total_count = static_cast<std::int64_t>(files.size());
  out.page = 1;
  out.limit = static_cast<std::int64_t>(files.size());
  out.total_pages = 1;
  return out.ToJson();
}

// A form value when present and not empty.
std::optional<std::string> FormText(const router::MultipartForm& form, std::string_view name) {
  auto v = form.Value(name);
  if (v && v->empty()) return std::nullopt;
  return v;
}

}  // namespace

std::shared_ptr<FileHandler> NewFileHandler(std::shared_ptr<const service::FileService> service,
                                            std::shared_ptr<const validator::FileValidator> validator,
                                            std::shared_ptr<const transformer::Transformer> transformer) {
  return std::make_shared<FileHandler>(std::move(service), std::move(validator), std::move(transformer));
}

void FileHandler::UploadFile(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  contract::UploadFileRequest req;
  models::UploadedFile file;
  if (c.BodyOverLimit()) {
    // The body was never read: all that is known is that the file is larger
    // than the route's bound allows, which the size check refuses.
    file.size = static_cast<std::int64_t>(kUploadBodyLimit) + 1;
  } else {
    const router::MultipartLimits limits{.max_body = kUploadBodyLimit, .max_part = kUploadBodyLimit};
    auto form = router::ParseMultipartForm(c, limits);
    auto part = form ? router::FormFile(*form, "file") : Result<router::MultipartPart>(Fail(form.error()));
    if (!part) {
      LogFailure(c, kUpload, "File is required", part.error());
      transformer_->Error(c, 400, "File is required", &part.error());
      return;
    }
    if (auto t = FormText(*form, "file_type")) req.file_type = *t;
    if (auto p = FormText(*form, "is_public")) req.is_public = router::ParseBoolText(*p);
    if (auto st = fileValidator_->Validate(req); !st) {
      LogFailure(c, kUpload, "Validation failed", st.error());
      transformer_->Error(c, 400, "Validation failed", &st.error());
      return;
    }
    file.file_name = part->file_name;
    file.content_type = part->content_type;
    file.size = static_cast<std::int64_t>(part->Size());
    file.content = part->data;
  }
  auto saved = fileService_->UploadFile(c.Ctx(), &file, &req, info.OrganizationID, info.UserID);
  if (!saved) {
    LogFailure(c, kUpload, "Failed to upload file", saved.error());
    transformer_->Error(c, 500, "Failed to upload file", &saved.error());
    return;
  }
  transformer_->Success(c, 201, "File uploaded successfully", saved->ToJson());
}

void FileHandler::GetFileByID(router::Context& c) const {
  auto id = router::ParamUUID(c, "id");
  if (!id) {
    LogFailure(c, kGet, "Invalid file ID", id.error());
    transformer_->Error(c, 400, "Invalid file ID", &id.error());
    return;
  }
  auto file = fileService_->GetFileByID(c.Ctx(), *id);
  if (!file) {
    LogFailure(c, kGet, "Failed to get file", file.error());
    transformer_->Error(c, 500, "Failed to get file", &file.error());
    return;
  }
  transformer_->Success(c, 200, "File retrieved successfully", file->ToJson());
}

void FileHandler::UpdateFile(router::Context& c) const {
  auto id = router::ParamUUID(c, "id");
  if (!id) {
    LogFailure(c, kUpdate, "Invalid file ID", id.error());
    transformer_->Error(c, 400, "Invalid file ID", &id.error());
    return;
  }
  auto req = router::BindJSON<contract::UpdateFileRequest>(c);
  if (!req) {
    LogFailure(c, kUpdate, "Invalid request body", req.error());
    transformer_->Error(c, 400, "Invalid request body", &req.error());
    return;
  }
  auto file = fileService_->UpdateFile(c.Ctx(), *id, *req);
  if (!file) {
    LogFailure(c, kUpdate, "Failed to update file", file.error());
    transformer_->Error(c, 500, "Failed to update file", &file.error());
    return;
  }
  transformer_->Success(c, 200, "File updated successfully", file->ToJson());
}

void FileHandler::GetFilesByOrganization(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto files = fileService_->GetFileByOrganizationID(c.Ctx(), info.OrganizationID);
  if (!files) {
    LogFailure(c, kByOrganization, "Failed to get files by organization", files.error());
    transformer_->Error(c, 500, "Failed to get files by organization", &files.error());
    return;
  }
  transformer_->Success(c, 200, "Files retrieved successfully", ListBody(*files));
}

void FileHandler::GetFilesByUser(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto files = fileService_->GetFileByUserID(c.Ctx(), info.UserID);
  if (!files) {
    LogFailure(c, kByUser, "Failed to get files by user", files.error());
    transformer_->Error(c, 500, "Failed to get files by user", &files.error());
    return;
  }
  transformer_->Success(c, 200, "Files retrieved successfully", ListBody(*files));
}

}  // namespace pos::handler
