#pragma once
// The declared field rules of the upload form: file_type is required.
#include <memory>

#include "internal/contract/file_contract.hpp"
#include "internal/validator/field_validator.hpp"

namespace pos::validator {

class FileValidator {
 public:
  virtual ~FileValidator() = default;
  // The field validator's failure, if any.
  virtual Status Validate(const contract::UploadFileRequest& req) const = 0;
};

class FileValidatorImpl final : public FileValidator {
 public:
  FileValidatorImpl();
  Status Validate(const contract::UploadFileRequest& req) const override;

 private:
  FieldValidator validator_;
  Rules<contract::UploadFileRequest> uploadRules_;
};

std::shared_ptr<FileValidatorImpl> NewFileValidatorImpl();

}  // namespace pos::validator
