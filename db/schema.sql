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
