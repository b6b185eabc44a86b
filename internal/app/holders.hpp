/*
 * Four plain structs of shared pointers carry the components from one wiring step to the next.
 * Repositories feeds Processors, both feed Services, and Services and Validators go to the router.
 * A member is null until Initialize assigns it, so a new component needs a member here and an
 * assignment there, placed before its first use. Repositories, Processors and Validators are
 * locals of that method, while a copy of Services is kept in App.
 */
#pragma once
// The components built by Initialize, one member per component, layer by layer.
// After wiring they live on inside the components that hold each other.
#include <memory>

#include "internal/client/file_client.hpp"
#include "internal/db/transaction.hpp"
#include "internal/processor/analytics_processor.hpp"
#include "internal/processor/category_processor.hpp"
#include "internal/processor/file_processor.hpp"
#include "internal/processor/unit_processor.hpp"
#include "internal/processor/ingredient_processor.hpp"
#include "internal/processor/inventory_processor.hpp"
#include "internal/processor/product_processor.hpp"
#include "internal/processor/inventory_report_processor.hpp"
#include "internal/processor/product_recipe_processor.hpp"
#include "internal/processor/product_variant_processor.hpp"
#include "internal/processor/organization_processor.hpp"
#include "internal/processor/outlet_processor.hpp"
#include "internal/processor/outlet_setting_processor.hpp"
#include "internal/processor/customer_processor.hpp"
#include "internal/processor/payment_method_processor.hpp"
#include "internal/processor/table_processor.hpp"
#include "internal/processor/user_processor.hpp"
#include "internal/repository/analytics_repository.hpp"
#include "internal/repository/category_repository.hpp"
#include "internal/repository/file_repository.hpp"
#include "internal/repository/unit_repository.hpp"
#include "internal/repository/ingredient_repository.hpp"
#include "internal/repository/inventory_movement_repository.hpp"
#include "internal/repository/inventory_report_repository.hpp"
#include "internal/repository/product_recipe_repository.hpp"
#include "internal/repository/inventory_repository.hpp"
#include "internal/repository/product_repository.hpp"
#include "internal/repository/product_variant_repository.hpp"
#include "internal/repository/organization_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/outlet_setting_repository.hpp"
#include "internal/repository/customer_repository.hpp"
#include "internal/repository/payment_method_repository.hpp"
#include "internal/repository/table_repository.hpp"
#include "internal/repository/user_repository.hpp"
#include "internal/service/auth_service.hpp"
#include "internal/service/analytics_service.hpp"
#include "internal/service/report_service.hpp"
#include "internal/service/category_service.hpp"
#include "internal/service/file_service.hpp"
#include "internal/service/unit_service.hpp"
#include "internal/service/ingredient_service.hpp"
#include "internal/service/inventory_service.hpp"
#include "internal/service/product_service.hpp"
#include "internal/service/inventory_movement_service.hpp"
#include "internal/service/inventory_report_service.hpp"
#include "internal/service/product_recipe_service.hpp"
#include "internal/service/product_variant_service.hpp"
#include "internal/service/organization_service.hpp"
#include "internal/service/outlet_service.hpp"
#include "internal/service/outlet_setting_service.hpp"
#include "internal/service/customer_service.hpp"
#include "internal/service/payment_method_service.hpp"
#include "internal/service/table_service.hpp"
#include "internal/service/user_service.hpp"
#include "internal/validator/category_validator.hpp"
#include "internal/validator/file_validator.hpp"
#include "internal/validator/inventory_validator.hpp"
#include "internal/validator/product_validator.hpp"
#include "internal/validator/product_variant_validator.hpp"
#include "internal/validator/organization_validator.hpp"
#include "internal/validator/outlet_validator.hpp"
#include "internal/validator/customer_validator.hpp"
#include "internal/validator/payment_method_validator.hpp"
#include "internal/validator/table_validator.hpp"
#include "internal/validator/user_validator.hpp"
// sales: orders
#include "internal/processor/order_processor.hpp"
#include "internal/repository/order_repository.hpp"
#include "internal/repository/payment_repository.hpp"
#include "internal/repository/product_repository.hpp"
#include "internal/repository/product_variant_repository.hpp"
#include "internal/service/order_service.hpp"
#include "internal/validator/order_validator.hpp"

namespace pos::app {

// One instance of each repository, made over the same pool, is shared by the components that need
// it. The struct is not a full list of what is built: the payment repositories and the order
// repository behind the table lookup are made directly in Initialize.
struct Repositories {
  std::shared_ptr<repository::UserRepositoryImpl> userRepository;
  // Used by the user and organization processors and, with no processor between, by the report
  // service.
  std::shared_ptr<repository::OrganizationRepositoryImpl> organizationRepository;
  // Passed to processors from users to orders and to the report service, so changing its type
  // touches much of the wiring.
  std::shared_ptr<repository::OutletRepositoryImpl> outletRepository;
  std::shared_ptr<repository::OutletSettingRepositoryImpl> outletSettingRepository;
  std::shared_ptr<repository::FileRepositoryImpl> fileRepository;
  // Not a repository itself, yet built from the same pool, so it is ready before the first
  // processor.
  std::shared_ptr<db::TxManager> txManager;
  // catalog
  std::shared_ptr<repository::CategoryRepositoryImpl> categoryRepository;
  std::shared_ptr<repository::AnalyticsRepositoryImpl> analyticsRepository;
  std::shared_ptr<repository::UnitRepositoryImpl> unitRepository;
  // Goes to the ingredient, recipe and order processors and, directly, to
  // inventoryMovementService.
  std::shared_ptr<repository::IngredientRepositoryImpl> ingredientRepository;
  // ledger, recipes and inventory reports
  std::shared_ptr<repository::InventoryMovementRepositoryImpl> inventoryMovementRepository;
  std::shared_ptr<repository::InventoryReportRepositoryImpl> inventoryReportRepository;
  // The ingredient processor takes it too, besides the recipe and order processors.
  std::shared_ptr<repository::ProductRecipeRepositoryImpl> productRecipeRepository;
  // stock: products, variants, inventory
  std::shared_ptr<repository::ProductRepositoryImpl> productRepository;
  std::shared_ptr<repository::ProductVariantRepositoryImpl> productVariantRepository;
  // The product, inventory and order processors receive this one object.
  std::shared_ptr<repository::InventoryRepositoryImpl> inventoryRepository;
  // sales: payment methods, customers, tables
  std::shared_ptr<repository::PaymentMethodRepositoryImpl> paymentMethodRepository;
  std::shared_ptr<repository::CustomerRepositoryImpl> customerRepository;
  // Taken by the table processor and also by the order service itself, so two layers work on the
  // same object.
  std::shared_ptr<repository::TableRepository> tableRepository;
  // sales: orders
  std::shared_ptr<repository::OrderRepositoryImpl> orderRepository;
  // Travels together with orderRepository into both the order processor and the split-bill
  // processor built for it.
  std::shared_ptr<repository::OrderItemRepositoryImpl> orderItemRepository;
};

// The middle layer, complete before the first service is made. Its members are built from
// Repositories, except fileClient, which takes the S3 settings. Members do not receive each other,
// apart from fileProcessor: it is given fileClient, which must therefore be set first although it
// is not the first member here.
struct Processors {
  // One object behind two services, authService and userService.
  std::shared_ptr<processor::UserProcessorImpl> userProcessor;
  std::shared_ptr<processor::OrganizationProcessorImpl> organizationProcessor;
  std::shared_ptr<processor::OutletProcessorImpl> outletProcessor;
  std::shared_ptr<processor::OutletSettingProcessorImpl> outletSettingProcessor;
  // catalog
  std::shared_ptr<processor::CategoryProcessorImpl> categoryProcessor;
  // Given to analyticsService; the report service is handed that service and not this processor.
  std::shared_ptr<processor::AnalyticsProcessorImpl> analyticsProcessor;
  std::shared_ptr<processor::UnitProcessorImpl> unitProcessor;
  std::shared_ptr<processor::IngredientProcessorImpl> ingredientProcessor;
  // stock
  std::shared_ptr<processor::ProductProcessorImpl> productProcessor;
  std::shared_ptr<processor::ProductVariantProcessorImpl> productVariantProcessor;
  std::shared_ptr<processor::InventoryProcessorImpl> inventoryProcessor;
  // sales: payment methods, customers, tables
  std::shared_ptr<processor::PaymentMethodProcessorImpl> paymentMethodProcessor;
  std::shared_ptr<processor::CustomerProcessorImpl> customerProcessor;
  std::shared_ptr<client::S3FileClientImpl> fileClient;  // null when the store could not be set up
  std::shared_ptr<processor::FileProcessorImpl> fileProcessor;
  std::shared_ptr<processor::TableProcessor> tableProcessor;
  // ledger, recipes and inventory reports
  std::shared_ptr<processor::InventoryReportProcessorImpl> inventoryReportProcessor;
  std::shared_ptr<processor::ProductRecipeProcessorImpl> productRecipeProcessor;
  // sales: orders
  std::shared_ptr<processor::OrderProcessorImpl> orderProcessor;
};

// The one holder that outlives Initialize. App hands its copy out by const reference; that const
// covers the pointers, so a caller cannot reseat them but can still call non-const methods on the
// services, apart from authService.
struct Services {
  // Pointer to const, so holders can call const methods only. The same object also backs the auth
  // middleware.
  std::shared_ptr<const service::AuthService> authService;
  std::shared_ptr<service::OrganizationServiceImpl> organizationService;
  std::shared_ptr<service::OutletServiceImpl> outletService;
  std::shared_ptr<service::OutletSettingServiceImpl> outletSettingService;
  std::shared_ptr<service::UserServiceImpl> userService;
  // catalog
  std::shared_ptr<service::CategoryServiceImpl> categoryService;
  // Has to be filled before reportService, which is constructed from it.
  std::shared_ptr<service::AnalyticsServiceImpl> analyticsService;
  // Draws on three layers at once: a service, two repositories and the file client, which may be
  // null.
  std::shared_ptr<service::ReportServiceImpl> reportService;
  std::shared_ptr<service::UnitServiceImpl> unitService;
  std::shared_ptr<service::IngredientServiceImpl> ingredientService;
  // stock
  std::shared_ptr<service::ProductServiceImpl> productService;
  std::shared_ptr<service::ProductVariantServiceImpl> productVariantService;
  std::shared_ptr<service::InventoryServiceImpl> inventoryService;
  // sales: payment methods, customers, tables
  std::shared_ptr<service::PaymentMethodServiceImpl> paymentMethodService;
  std::shared_ptr<service::CustomerServiceImpl> customerService;
  std::shared_ptr<service::FileServiceImpl> fileService;
  std::shared_ptr<service::TableServiceImpl> tableService;
  // ledger, recipes and inventory reports
  std::shared_ptr<service::InventoryReportServiceImpl> inventoryReportService;
  std::shared_ptr<service::ProductRecipeServiceImpl> productRecipeService;
  // Has no processor behind it: constructed straight from the movement and ingredient
  // repositories.
  std::shared_ptr<service::InventoryMovementServiceImpl> inventoryMovementService;
  // sales: orders
  std::shared_ptr<service::OrderServiceImpl> orderService;
};

// Some services have no counterpart here, among them outlet settings, units, ingredients,
// analytics, reports, recipes, movements and authentication. A router change that wants one of
// these needs a new member, set before NewRouter is called.
struct Validators {
  // One of five built around a FieldValidator instance of its own; the others are the payment
  // method, customer, table and order validators.
  std::shared_ptr<validator::OutletValidatorImpl> outletValidator;
  std::shared_ptr<validator::OrganizationValidatorImpl> organizationValidator;
  std::shared_ptr<validator::UserValidatorImpl> userValidator;
  // catalog
  std::shared_ptr<validator::CategoryValidatorImpl> categoryValidator;
  // stock
  std::shared_ptr<validator::ProductValidatorImpl> productValidator;
  std::shared_ptr<validator::ProductVariantValidatorImpl> productVariantValidator;
  std::shared_ptr<validator::InventoryValidatorImpl> inventoryValidator;
  // sales: payment methods, customers, tables
  std::shared_ptr<validator::PaymentMethodValidatorImpl> paymentMethodValidator;
  std::shared_ptr<validator::CustomerValidatorImpl> customerValidator;
  std::shared_ptr<validator::FileValidatorImpl> fileValidator;
  std::shared_ptr<validator::TableValidator> tableValidator;
  // sales: orders
  std::shared_ptr<validator::OrderValidatorImpl> orderValidator;
};

}  // namespace pos::app
