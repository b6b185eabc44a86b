/*
 * Serves the file routes: multipart upload, lookup, update and the two lists. Input errors are
 * logged and answered with 400 through the transformer, and the method ends there. Service results
 * go through Reply, which picks the success status or 500 and uses FileBody or ListBody to build
 * the data. The organization and user for uploads and lists come from the request context.
 */
#include "internal/handler/file_handler.hpp"

#include "internal/logger/logger.hpp"
#include "internal/router/binding.hpp"
#include "internal/router/multipart.hpp"
#include "internal/util/strings.hpp"
#include "internal/util/uuid.hpp"

namespace pos::handler {
namespace {

constexpr std::string_view kUpload = "FileHandler::UploadFile";
constexpr std::string_view kGet = "FileHandler::GetFileByID";
constexpr std::string_view kUpdate = "FileHandler::UpdateFile";
constexpr std::string_view kByOrganization = "FileHandler::GetFilesByOrganization";
constexpr std::string_view kByUser = "FileHandler::GetFilesByUser";

// Only logs; the caller still has to write the answer.
void LogFailure(router::Context& c, std::string_view op, std::string_view what, const Error& err) {
  logger::FromContext(c.Ctx()).WithError(err).Error(util::Cat({op, " -> ", what}));
}

// The data of a result with its success status, or its failure with 500.
template <class T, class ToJson>
void Reply(router::Context& c, const transformer::Transformer& t, const Result<T>& r, std::string_view op,
           std::string_view failure, int status, std::string_view success, ToJson to_json) {
  if (!r) {
    LogFailure(c, op, failure, r.error());
    // The same failure text serves the log and the client. The error is passed by pointer and
    // belongs to r, which outlives this call.
    t.Error(c, 500, failure, &r.error());
    return;
  }
  t.Success(c, status, success, to_json(*r));
}

contract::Json FileBody(const contract::FileResponse& f) { return f.ToJson(); }

contract::Json ListBody(const std::vector<contract::FileResponse>& files) {
  // The service returns a plain list, so it is presented as one full page. Three files give
  // total_count 3, page 1, limit 3 and total_pages 1; an empty list gives total_count 0 and limit
  // 0 but still total_pages 1.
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
  // A field sent empty counts as absent, so the request keeps its default for it.
  if (v && v->empty()) return std::nullopt;
  return v;
}

// The path's file id, or the 400 answer.
std::optional<util::UUID> FileID(router::Context& c, const transformer::Transformer& t, std::string_view op) {
  // PathID is not used here because it answers with an envelope, while these routes answer through
  // the transformer with status 400.
  auto id = router::ParamUUID(c, "id");
  if (!id) {
    LogFailure(c, op, "Invalid file ID", id.error());
    t.Error(c, 400, "Invalid file ID", &id.error());
    return std::nullopt;
  }
  return *id;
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
  // Must be tested before parsing, since an oversized body has no content to parse. The size set
  // below is kMaxFileSize + 65537, one byte past the route's bound, and the request fields keep
  // their defaults.
  if (c.BodyOverLimit()) {
    // The body was never read: all that is known is that the file is larger
    // than the route's bound allows, which the size check refuses.
    file.size = static_cast<std::int64_t>(kUploadBodyLimit) + 1;
  } else {
    // One part may fill the whole body, so a file slightly over kMaxFileSize still parses here and
    // reaches the service with its real size.
    const router::MultipartLimits limits{.max_body = kUploadBodyLimit, .max_part = kUploadBodyLimit};
    auto form = router::ParseMultipartForm(c, limits);
    // Folds a failed parse and a missing "file" part into one result, so both get the same 400
    // answer. The form is dereferenced only when parsing succeeded.
    auto part = form ? router::FormFile(*form, "file") : Result<router::MultipartPart>(Fail(form.error()));
    if (!part) {
      LogFailure(c, kUpload, "File is required", part.error());
      transformer_->Error(c, 400, "File is required", &part.error());
      return;
    }
    // Dereferencing form is valid here, because a part can only have come from a parsed form.
    if (auto t = FormText(*form, "file_type")) req.file_type = *t;
    if (auto p = FormText(*form, "is_public")) req.is_public = router::ParseBoolText(*p);
    // Checks the form fields before the file is handed on, so a bad field ends the request without
    // a service call.
    if (auto st = fileValidator_->Validate(req); !st) {
      LogFailure(c, kUpload, "Validation failed", st.error());
      transformer_->Error(c, 400, "Validation failed", &st.error());
      return;
    }
    file.file_name = part->file_name;
    file.content_type = part->content_type;
    // The size is taken from the bytes received, while the name and content type are those the
    // part carries.
    file.size = static_cast<std::int64_t>(part->Size());
    file.content = part->data;
  }
  // Both branches meet here, so an oversized upload is refused by the service and answered like
  // its other failures.
  Reply(c, *transformer_, fileService_->UploadFile(c.Ctx(), &file, &req, info.OrganizationID, info.UserID), kUpload,
        "Failed to upload file", 201, "File uploaded successfully", FileBody);
}

void FileHandler::GetFileByID(router::Context& c) const {
  auto id = FileID(c, *transformer_, kGet);
  if (!id) return;
  Reply(c, *transformer_, fileService_->GetFileByID(c.Ctx(), *id), kGet, "Failed to get file", 200,
        "File retrieved successfully", FileBody);
}

void FileHandler::UpdateFile(router::Context& c) const {
  // The id is checked before the body is bound, so a bad id is the error reported when both are
  // wrong.
  auto id = FileID(c, *transformer_, kUpdate);
  if (!id) return;
  auto req = router::BindJSON<contract::UpdateFileRequest>(c);
  if (!req) {
    LogFailure(c, kUpdate, "Invalid request body", req.error());
    transformer_->Error(c, 400, "Invalid request body", &req.error());
    return;
  }
  Reply(c, *transformer_, fileService_->UpdateFile(c.Ctx(), *id, *req), kUpdate, "Failed to update file", 200,
        "File updated successfully", FileBody);
}

void FileHandler::GetFilesByOrganization(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  Reply(c, *transformer_, fileService_->GetFileByOrganizationID(c.Ctx(), info.OrganizationID), kByOrganization,
        "Failed to get files by organization", 200, "Files retrieved successfully", ListBody);
}

void FileHandler::GetFilesByUser(router::Context& c) const {
  // Lists by the caller's own user id from the context; no user id is read from the request.
  const auto info = appcontext::FromGinContext(c.Ctx());
  Reply(c, *transformer_, fileService_->GetFileByUserID(c.Ctx(), info.UserID), kByUser,
        "Failed to get files by user", 200, "Files retrieved successfully", ListBody);
}

}  // namespace pos::handler
