CREATE DATABASE kelm_custom;
CREATE TABLE kelm_custom.version (major INT NOT NULL, minor INT NOT NULL, revision INT NOT NULL);
INSERT INTO kelm_custom.version VALUES (5, 0, 0);

-- extends: 0 assets, 1 log entries, 2 markers
CREATE TABLE kelm_custom.custom_fields (
    custom_field_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    custom_field_uuid VARCHAR(38) NOT NULL,
    column_key VARCHAR(64) NOT NULL,
    type VARCHAR(64) NOT NULL,
    extends INT NOT NULL
) ENGINE=InnoDB;

-- One value column per field; the test data define fields over these columns.
CREATE TABLE kelm_custom.link_custom_asset_meta_data (
    asset_id INT NOT NULL PRIMARY KEY,
    cf_text TEXT, cf_bool INT, cf_int INT, cf_double DOUBLE, cf_date DATETIME, cf_list TEXT
) ENGINE=InnoDB;

CREATE TABLE kelm_custom.link_custom_log_entry_data (
    log_entry_id INT NOT NULL PRIMARY KEY,
    cf_text TEXT, cf_bool INT, cf_int INT, cf_double DOUBLE, cf_date DATETIME, cf_list TEXT
) ENGINE=InnoDB;

CREATE TABLE kelm_custom.link_custom_marker_data (
    marker_id INT NOT NULL PRIMARY KEY,
    cf_text TEXT, cf_bool INT, cf_int INT, cf_double DOUBLE, cf_date DATETIME, cf_list TEXT
) ENGINE=InnoDB;
