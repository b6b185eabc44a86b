#pragma once
// HTTP side of the file routes; every answer is a ResponseTransformer body.
#include <cstddef>
#include <memory>

#include "internal/processor/file_processor.hpp"
#include "internal/router/http_context.hpp"
#include "internal/service/file_service.hpp"
#include "internal/transformer/response_transformer.hpp"
#include "internal/validator/file_validator.hpp"

namespace pos::handler {

// The upload route's body bound: the largest file allowed plus room for the
// multipart framing and the form's other fields.
inline constexpr std::size_t kUploadBodyLimit = processor::kMaxFileSize + 64 * 1024;

class FileHandler {
 public:
  FileHandler(std::shared_ptr<const service::FileService> service,
              std::shared_ptr<const validator::FileValidator> validator,
              std::shared_ptr<const transformer::Transformer> transformer)
      : fileService_(std::move(service)), fileValidator_(std::move(validator)), transformer_(std::move(transformer)) {}

  void UploadFile(router::Context& c) const;
  void GetFileByID(router::Context& c) const;
  void UpdateFile(router::Context& c) const;
  void GetFilesByOrganization(router::Context& c) const;
  void GetFilesByUser(router::Context& c) const;

 private:
  std::shared_ptr<const service::FileService> fileService_;
  std::shared_ptr<const validator::FileValidator> fileValidator_;
  std::shared_ptr<const transformer::Transformer> transformer_;
};

std::shared_ptr<FileHandler> NewFileHandler(std::shared_ptr<const service::FileService> service,
                                            std::shared_ptr<const validator::FileValidator> validator,
                                            std::shared_ptr<const transformer::Transformer> transformer);

}  // namespace pos::handler
