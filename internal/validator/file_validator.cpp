/*
 * Compiles the upload form's rule once, when the validator is constructed, and runs each request
 * through it, so a bad rule text throws there and not while a request is checked.
 */
#include "internal/validator/file_validator.hpp"

namespace pos::validator {

FileValidatorImpl::FileValidatorImpl()
    : uploadRules_(Rules<contract::UploadFileRequest>("UploadFileRequest")
                       .Field("FileType", &contract::UploadFileRequest::file_type, "required")) {}

std::shared_ptr<FileValidatorImpl> NewFileValidatorImpl() { return std::make_shared<FileValidatorImpl>(); }

Status FileValidatorImpl::Validate(const contract::UploadFileRequest& req) const {
  return validator_.Struct(req, uploadRules_);
}

}  // namespace pos::validator
