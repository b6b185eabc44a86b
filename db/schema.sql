-- The whole schema. The service creates no tables; this file is applied once to
-- a fresh database. Timestamp columns without time zone hold UTC.

-- Tenancy. Organization deletes remove only the named row, so the columns that
-- point at organizations and outlets carry no foreign keys.
CREATE TABLE IF NOT EXISTS organizations (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name varchar(255) NOT NULL,
  email varchar(255),
  phone_number varchar(20),
  plan_type varchar(50) NOT NULL,
  created_at timestamp,
  updated_at timestamp
);

CREATE TABLE IF NOT EXISTS outlets (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  name varchar(255) NOT NULL,
  address text,
  timezone varchar(50),
  currency varchar(3) DEFAULT 'USD',
  tax_rate decimal(5,4) DEFAULT 0.0000,
  is_active boolean DEFAULT true,
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_outlets_organization_id ON outlets (organization_id);

CREATE TABLE IF NOT EXISTS users (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  outlet_id uuid,
  name varchar(255) NOT NULL,
  email varchar(255) NOT NULL,
  password_hash varchar(255) NOT NULL,
  role varchar(50) NOT NULL,
  permissions jsonb DEFAULT '{}',
  is_active boolean DEFAULT true,
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_users_organization_id ON users (organization_id);
CREATE INDEX IF NOT EXISTS idx_users_outlet_id ON users (outlet_id);
CREATE UNIQUE INDEX IF NOT EXISTS idx_users_email ON users (email);

-- Outlet settings: key/value rows per outlet. One row per outlet and key, so
-- writes of a key upsert on the unique index (which also serves outlet lookups).
CREATE TABLE IF NOT EXISTS outlet_settings (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  outlet_id uuid NOT NULL,
  key varchar(255) NOT NULL,
  value text,
  created_at timestamp,
  updated_at timestamp
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_outlet_settings_outlet_id_key ON outlet_settings (outlet_id, key);
CREATE INDEX IF NOT EXISTS idx_outlet_settings_key ON outlet_settings (key);

-- Catalog. Like tenancy, rows point at each other without foreign keys: the
-- service refuses deletes that would orphan rows itself.
CREATE TABLE IF NOT EXISTS categories (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  name varchar(255) NOT NULL,
  description text,
  business_type varchar(50) DEFAULT 'restaurant',
  metadata jsonb DEFAULT '{}',
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_categories_organization_id ON categories (organization_id);

CREATE TABLE IF NOT EXISTS products (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  category_id uuid NOT NULL,
  sku varchar(100),
  name varchar(255) NOT NULL,
  description text,
  price decimal(10,2) NOT NULL,
  cost decimal(10,2) DEFAULT 0.00,
  business_type varchar(50) DEFAULT 'restaurant',
  image_url varchar(500),
  printer_type varchar(50) DEFAULT 'kitchen',
  unit_id uuid,
  has_ingredients boolean DEFAULT false,
  metadata jsonb DEFAULT '{}',
  is_active boolean DEFAULT true,
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_products_organization_id ON products (organization_id);
CREATE INDEX IF NOT EXISTS idx_products_category_id ON products (category_id);
CREATE INDEX IF NOT EXISTS idx_products_sku ON products (sku);
CREATE INDEX IF NOT EXISTS idx_products_unit_id ON products (unit_id);

CREATE TABLE IF NOT EXISTS product_variants (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  product_id uuid NOT NULL,
  name varchar(255) NOT NULL,
  price_modifier decimal(10,2) DEFAULT 0.00,
  cost decimal(10,2) DEFAULT 0.00,
  metadata jsonb DEFAULT '{}',
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_product_variants_product_id ON product_variants (product_id);

-- Payments: what was paid for an order. No foreign keys, as above; orders,
-- order items and payment methods are looked up by the sales rules.
CREATE TABLE IF NOT EXISTS payments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  order_id uuid NOT NULL,
  payment_method_id uuid NOT NULL,
  amount decimal(10,2) NOT NULL,
  status varchar(50) DEFAULT 'pending',
  transaction_id varchar(255),
  split_number integer DEFAULT 1,
  split_total integer DEFAULT 1,
  split_type varchar(20),
  split_description varchar(255),
  refund_amount decimal(10,2) DEFAULT 0.00,
  refund_reason varchar(255),
  refunded_at timestamp,
  refunded_by uuid,
  metadata jsonb DEFAULT '{}',
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_payments_order_id ON payments (order_id);
CREATE INDEX IF NOT EXISTS idx_payments_payment_method_id ON payments (payment_method_id);

CREATE TABLE IF NOT EXISTS payment_order_items (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  payment_id uuid NOT NULL,
  order_item_id uuid NOT NULL,
  quantity integer NOT NULL DEFAULT 0,
  amount decimal(10,2) NOT NULL,
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_payment_order_items_payment_id ON payment_order_items (payment_id);
CREATE INDEX IF NOT EXISTS idx_payment_order_items_order_item_id ON payment_order_items (order_item_id);

-- Sales: orders and their items. Numbers are counted per outlet and month and
-- carry neither, so they are unique per outlet only.
CREATE TABLE IF NOT EXISTS orders (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  outlet_id uuid NOT NULL,
  user_id uuid NOT NULL,
  customer_id uuid,
  order_number varchar(50) NOT NULL,
  table_number varchar(20),
  order_type varchar(50) NOT NULL,
  status varchar(50) DEFAULT 'pending',
  subtotal decimal(10,2) NOT NULL,
  tax_amount decimal(10,2) NOT NULL,
  discount_amount decimal(10,2) DEFAULT 0.00,
  total_amount decimal(10,2) NOT NULL,
  total_cost decimal(10,2) DEFAULT 0.00,
  remaining_amount decimal(10,2) DEFAULT 0.00,
  payment_status varchar(50) DEFAULT 'pending',
  refund_amount decimal(10,2) DEFAULT 0.00,
  is_void boolean DEFAULT false,
  is_refund boolean DEFAULT false,
  void_reason varchar(255),
  voided_at timestamp,
  voided_by uuid,
  refund_reason varchar(255),
  refunded_at timestamp,
  refunded_by uuid,
  metadata jsonb DEFAULT '{}',
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_orders_organization_id_created_at ON orders (organization_id, created_at);
CREATE INDEX IF NOT EXISTS idx_orders_outlet_id ON orders (outlet_id);
CREATE INDEX IF NOT EXISTS idx_orders_user_id ON orders (user_id);
CREATE INDEX IF NOT EXISTS idx_orders_customer_id ON orders (customer_id);
CREATE UNIQUE INDEX IF NOT EXISTS idx_orders_outlet_id_order_number ON orders (outlet_id, order_number);

CREATE TABLE IF NOT EXISTS order_items (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  order_id uuid NOT NULL,
  product_id uuid NOT NULL,
  product_variant_id uuid,
  quantity integer NOT NULL,
  unit_price decimal(10,2) NOT NULL,
  total_price decimal(10,2) NOT NULL,
  unit_cost decimal(10,2) DEFAULT 0.00,
  total_cost decimal(10,2) DEFAULT 0.00,
  refund_amount decimal(10,2) DEFAULT 0.00,
  refund_quantity integer DEFAULT 0,
  is_partially_refunded boolean DEFAULT false,
  is_fully_refunded boolean DEFAULT false,
  refund_reason varchar(255),
  refunded_at timestamp,
  refunded_by uuid,
  modifiers jsonb DEFAULT '[]',
  notes varchar(500),
  metadata jsonb DEFAULT '{}',
  status varchar(50) DEFAULT 'pending',
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_order_items_order_id ON order_items (order_id);
CREATE INDEX IF NOT EXISTS idx_order_items_product_id ON order_items (product_id);
CREATE INDEX IF NOT EXISTS idx_order_items_product_variant_id ON order_items (product_variant_id);

-- One counter row per organization, outlet, year and month; the numbering
-- increments it in one statement.
CREATE TABLE IF NOT EXISTS order_sequences (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  outlet_id uuid NOT NULL,
  year integer NOT NULL,
  month integer NOT NULL,
  sequence_number integer NOT NULL DEFAULT 0,
  created_at timestamp,
  updated_at timestamp
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_order_sequences_period
  ON order_sequences (organization_id, outlet_id, year, month);
CREATE INDEX IF NOT EXISTS idx_order_sequences_outlet_id ON order_sequences (outlet_id);

-- The stock ledger, written by payments and read by the inventory reports.
-- Rows are inserted only. item_id names a product or an ingredient (item_type).
CREATE TABLE IF NOT EXISTS inventory_movements (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  outlet_id uuid NOT NULL,
  item_id uuid NOT NULL,
  item_type varchar(20) NOT NULL,
  movement_type varchar(50) NOT NULL,
  quantity decimal(12,3) NOT NULL,
  previous_quantity decimal(12,3),
  new_quantity decimal(12,3),
  unit_cost decimal(12,2) DEFAULT 0.00,
  total_cost decimal(12,2) DEFAULT 0.00,
  reference_type varchar(50),
  reference_id uuid,
  order_id uuid,
  payment_id uuid,
  user_id uuid NOT NULL,
  reason varchar(255),
  notes text,
  metadata jsonb DEFAULT '{}',
  created_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_organization_id ON inventory_movements (organization_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_outlet_id ON inventory_movements (outlet_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_item_id ON inventory_movements (item_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_reference_id ON inventory_movements (reference_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_order_id ON inventory_movements (order_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_payment_id ON inventory_movements (payment_id);
CREATE INDEX IF NOT EXISTS idx_inventory_movements_user_id ON inventory_movements (user_id);

-- Stock per outlet and product. No unique index on the pair: rows that exist
-- twice are read by their smallest id, and the service serialises the creation
-- of a pair's first row itself.
CREATE TABLE IF NOT EXISTS inventory (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  outlet_id uuid NOT NULL,
  product_id uuid NOT NULL,
  quantity integer NOT NULL DEFAULT 0,
  reorder_level integer DEFAULT 0,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_inventory_outlet_id ON inventory (outlet_id);
CREATE INDEX IF NOT EXISTS idx_inventory_product_outlet ON inventory (product_id, outlet_id, id);
-- Sales: payment methods, customers and dining tables.
CREATE TABLE IF NOT EXISTS payment_methods (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  name varchar(100) NOT NULL,
  type varchar(50) NOT NULL,
  processor varchar(100),
  configuration jsonb DEFAULT '{}',
  is_active boolean DEFAULT true,
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_payment_methods_organization_id ON payment_methods (organization_id);
-- Names are checked before writing; the index keeps concurrent writes from both passing.
CREATE UNIQUE INDEX IF NOT EXISTS idx_payment_methods_organization_id_name ON payment_methods (organization_id, name);

CREATE TABLE IF NOT EXISTS customers (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  name varchar(255) NOT NULL,
  email varchar(255),
  phone varchar(20),
  address varchar(500),
  is_default boolean DEFAULT false,
  is_active boolean DEFAULT true,
  metadata jsonb DEFAULT '{}',
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_customers_organization_id ON customers (organization_id);
-- E-mail addresses are unique within an organization; NULLs never collide.
CREATE UNIQUE INDEX IF NOT EXISTS idx_customers_organization_id_email ON customers (organization_id, email);
-- At most one default customer per organization, also under concurrent switches.
CREATE UNIQUE INDEX IF NOT EXISTS idx_customers_one_default ON customers (organization_id) WHERE is_default;

CREATE TABLE IF NOT EXISTS tables (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  outlet_id uuid NOT NULL,
  table_name varchar(100) NOT NULL,
  start_time timestamp,
  status varchar(50) DEFAULT 'available',
  order_id uuid,
  payment_amount decimal(10,2) DEFAULT 0.00,
  position_x decimal(10,2) DEFAULT 0.00,
  position_y decimal(10,2) DEFAULT 0.00,
  capacity integer DEFAULT 4,
  is_active boolean DEFAULT true,
  metadata jsonb DEFAULT '{}',
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_tables_organization_id ON tables (organization_id);
CREATE INDEX IF NOT EXISTS idx_tables_outlet_id ON tables (outlet_id);
CREATE INDEX IF NOT EXISTS idx_tables_order_id ON tables (order_id);

-- Units of measure. Deleting one only marks it (deleted_at), so ingredients
-- that name it still find it.
CREATE TABLE IF NOT EXISTS units (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  outlet_id uuid,
  name varchar(255) NOT NULL,
  abbreviation varchar(50),
  is_active boolean DEFAULT true,
  deleted_at timestamp,
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_units_organization_id ON units (organization_id);
CREATE INDEX IF NOT EXISTS idx_units_outlet_id ON units (outlet_id);
CREATE INDEX IF NOT EXISTS idx_units_deleted_at ON units (deleted_at);

-- Ingredients: raw materials and goods made in house, counted in one unit.
-- Stock changes by amount in one statement, so concurrent changes add up.
CREATE TABLE IF NOT EXISTS ingredients (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  outlet_id uuid,
  name varchar(255) NOT NULL,
  unit_id uuid NOT NULL,
  cost decimal(10,2) DEFAULT 0.00,
  stock decimal(10,2) DEFAULT 0.00,
  is_semi_finished boolean DEFAULT false,
  is_active boolean DEFAULT true,
  metadata jsonb DEFAULT '{}',
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_ingredients_organization_id ON ingredients (organization_id);
CREATE INDEX IF NOT EXISTS idx_ingredients_outlet_id ON ingredients (outlet_id);
CREATE INDEX IF NOT EXISTS idx_ingredients_unit_id ON ingredients (unit_id);

-- Uploaded files. No index makes file_name unique: an upload claims its name
-- under a lock on the name, held until its row is committed.
CREATE TABLE IF NOT EXISTS files (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  user_id uuid NOT NULL,
  file_name varchar(255) NOT NULL,
  original_name varchar(255) NOT NULL,
  file_url varchar(500) NOT NULL,
  file_size bigint NOT NULL,
  mime_type varchar(100) NOT NULL,
  file_type varchar(50) NOT NULL,
  upload_path varchar(500) NOT NULL,
  is_public boolean DEFAULT true,
  metadata jsonb,
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_files_organization_id ON files (organization_id);
CREATE INDEX IF NOT EXISTS idx_files_user_id ON files (user_id);
CREATE INDEX IF NOT EXISTS idx_files_file_name ON files (file_name);

-- Recipes: the ingredients one unit of a product (variant_id NULL) or of one
-- of its variants consumes. Payments read them by product and variant.
CREATE TABLE IF NOT EXISTS product_recipes (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  organization_id uuid NOT NULL,
  outlet_id uuid,
  product_id uuid NOT NULL,
  variant_id uuid,
  ingredient_id uuid NOT NULL,
  quantity decimal(12,3) NOT NULL,
  created_at timestamp,
  updated_at timestamp
);
CREATE INDEX IF NOT EXISTS idx_product_recipes_organization_id ON product_recipes (organization_id);
CREATE INDEX IF NOT EXISTS idx_product_recipes_outlet_id ON product_recipes (outlet_id);
CREATE INDEX IF NOT EXISTS idx_product_recipes_product_id ON product_recipes (product_id);
CREATE INDEX IF NOT EXISTS idx_product_recipes_variant_id ON product_recipes (variant_id);
CREATE INDEX IF NOT EXISTS idx_product_recipes_ingredient_id ON product_recipes (ingredient_id);
