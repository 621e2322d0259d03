CREATE DATABASE kelm_bins;
CREATE TABLE kelm_bins.version (major INT NOT NULL, minor INT NOT NULL, revision INT NOT NULL);
INSERT INTO kelm_bins.version VALUES (5, 0, 1);

CREATE TABLE kelm_bins.link_project_items (
    project_item_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    project_id INT NOT NULL,
    KEY (project_id)
) ENGINE=InnoDB;

CREATE TABLE kelm_bins.sequences (
    sequence_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    asset_id INT
) ENGINE=InnoDB;

CREATE TABLE kelm_bins.link_projects_vendor_data (
    project_id INT NOT NULL,
    vendor_data_id INT NOT NULL
) ENGINE=InnoDB;

CREATE TABLE kelm_bins.link_user_folders_vendor_data (
    user_folder_id INT NOT NULL,
    vendor_data_id INT NOT NULL
) ENGINE=InnoDB;

CREATE TABLE kelm_bins.playlist_extended_entries (
    sequence_entry_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    type INT
) ENGINE=InnoDB;
