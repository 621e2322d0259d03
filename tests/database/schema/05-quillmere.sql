CREATE DATABASE quillmere;
CREATE TABLE quillmere.version (major INT NOT NULL, minor INT NOT NULL, revision INT NOT NULL);
INSERT INTO quillmere.version VALUES (5, 0, 10);

-- Assets and their media.
CREATE TABLE quillmere.assets (
    asset_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    asset_type INT,
    comments TEXT,
    thumbnail VARCHAR(255),
    uuid VARCHAR(38),
    last_modified DATETIME,
    revision INT,
    nle_id VARCHAR(255),
    version INT,
    version_creation_time DATETIME,
    version_collection_uuid VARCHAR(38)
) ENGINE=InnoDB;

CREATE TABLE quillmere.files (
    file_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    asset_id INT,
    created DATETIME,
    modified DATETIME,
    owner VARCHAR(255),
    type VARCHAR(64),
    filesize BIGINT,
    hash VARCHAR(255),
    is_placeholder TINYINT(1) NOT NULL DEFAULT 0,
    KEY (hash),
    KEY (asset_id)
) ENGINE=InnoDB;

CREATE TABLE quillmere.clip_meta_data (
    clip_meta_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    clipname VARCHAR(255)
) ENGINE=InnoDB;

CREATE TABLE quillmere.clips (
    clip_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    asset_id INT,
    clip_meta_id INT,
    virtual_parent_clip_id INT NULL,
    KEY (asset_id)
) ENGINE=InnoDB;

CREATE TABLE quillmere.video_essence (
    video_essence_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    clip_id INT,
    file_id INT,
    is_image_sequence INT NOT NULL DEFAULT 0,
    timecode_start VARCHAR(64),
    KEY (clip_id), KEY (file_id)
) ENGINE=InnoDB;

CREATE TABLE quillmere.audio_essence (
    audio_essence_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    clip_id INT,
    file_id INT,
    KEY (clip_id), KEY (file_id)
) ENGINE=InnoDB;

CREATE TABLE quillmere.data_essence (
    data_essence_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    clip_id INT,
    file_id INT
) ENGINE=InnoDB;

CREATE TABLE quillmere.link_video_essence_frames (
    video_essence_id INT NOT NULL,
    file_id INT NOT NULL
) ENGINE=InnoDB;

CREATE TABLE quillmere.link_files_assets (
    file_id INT NOT NULL,
    asset_id INT NOT NULL,
    clip_id INT NOT NULL
) ENGINE=InnoDB;

CREATE TABLE quillmere.link_files_aaf (
    file_id INT NOT NULL,
    aaf LONGTEXT NULL,
    source_mob_id VARCHAR(255),
    file_mob_id VARCHAR(255),
    master_mob_id VARCHAR(38)
) ENGINE=InnoDB;

CREATE TABLE quillmere.images (
    image_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    asset_id INT
) ENGINE=InnoDB;

CREATE TABLE quillmere.vendor_data (
    id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    vendor_name VARCHAR(255),
    item_key VARCHAR(255),
    json_value TEXT,
    first_seen DATETIME,
    last_seen DATETIME
) ENGINE=InnoDB;

CREATE TABLE quillmere.link_assets_vendor_data (
    asset_id INT NOT NULL,
    vendor_data_id INT NOT NULL
) ENGINE=InnoDB;

CREATE TABLE quillmere.sites (
    site_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    uuid VARCHAR(38),
    name VARCHAR(255),
    label VARCHAR(255),
    color INT UNSIGNED NULL,
    hostname VARCHAR(255),
    is_local TINYINT(1) NOT NULL DEFAULT 0,
    deleted DATETIME NULL,
    connected TINYINT(1) NOT NULL DEFAULT 0,
    storage TINYINT(1) NOT NULL DEFAULT 0
) ENGINE=InnoDB;

CREATE TABLE quillmere.link_assets_sites (
    site_id INT NOT NULL,
    asset_id INT NOT NULL,
    UNIQUE KEY (site_id, asset_id)
) ENGINE=InnoDB;

CREATE TABLE quillmere.asset_collections (
    collection_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    collection_uuid VARCHAR(38),
    name VARCHAR(255)
) ENGINE=InnoDB;

CREATE TABLE quillmere.asset_collection_links (
    linked_collection_id INT NOT NULL,
    linked_asset_id INT NULL,
    linked_asset_type INT,
    name VARCHAR(255)
) ENGINE=InnoDB;

-- Captures and logging. Removing a chunk group removes its links; removing a clip
-- removes its chunk links, so a capture goes when its last clip goes.
CREATE TABLE quillmere.chains (
    chain_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    project VARCHAR(255),
    tape VARCHAR(255),
    recording_id VARCHAR(38)
) ENGINE=InnoDB;

CREATE TABLE quillmere.chunk_groups (
    chunk_group_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    source VARCHAR(255),
    chunk_group_uuid VARCHAR(36)
) ENGINE=InnoDB;

CREATE TABLE quillmere.link_chains_groups (
    chain_id INT NOT NULL,
    chunk_group_id INT NOT NULL,
    FOREIGN KEY (chain_id) REFERENCES quillmere.chains (chain_id) ON DELETE CASCADE,
    FOREIGN KEY (chunk_group_id) REFERENCES quillmere.chunk_groups (chunk_group_id) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE quillmere.link_chunk_groups_files (
    chunk_group_id INT NOT NULL,
    clip_id INT NOT NULL,
    chunk_index INT NOT NULL,
    FOREIGN KEY (chunk_group_id) REFERENCES quillmere.chunk_groups (chunk_group_id) ON DELETE CASCADE,
    FOREIGN KEY (clip_id) REFERENCES quillmere.clips (clip_id) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE quillmere.logging (
    entry_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    chain_id INT,
    source VARCHAR(64),
    thumbnail VARCHAR(255),
    in_time VARCHAR(64),
    out_time VARCHAR(64),
    comment TEXT,
    name VARCHAR(255),
    FOREIGN KEY (chain_id) REFERENCES quillmere.chains (chain_id)
) ENGINE=InnoDB;

CREATE TABLE quillmere.markers (
    marker_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    chain_id INT,
    time VARCHAR(64),
    comment TEXT,
    color INT UNSIGNED,
    marker_uuid VARCHAR(36),
    FOREIGN KEY (chain_id) REFERENCES quillmere.chains (chain_id)
) ENGINE=InnoDB;

-- Storage.
CREATE TABLE quillmere.media_spaces (
    media_space_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    uuid VARCHAR(38),
    media_space_name VARBINARY(255),
    media_space_type VARCHAR(64),
    media_space_vendor VARCHAR(64),
    media_space_content_type VARCHAR(64),
    media_space_server VARCHAR(255),
    created DATETIME,
    removed DATETIME,
    credentials BLOB,
    read_only INT NOT NULL DEFAULT 0,
    archive INT NOT NULL DEFAULT 0,
    browse INT NOT NULL DEFAULT 0,
    is_public INT NOT NULL DEFAULT 0,
    nearline INT NOT NULL DEFAULT 0,
    mount_total_size BIGINT,
    mount_used_size BIGINT,
    mount_last_checked DATETIME,
    mount_last_state VARCHAR(255),
    scan_last DATETIME,
    scan_enabled INT NOT NULL DEFAULT 0,
    scan_whitelist TEXT,
    scan_blacklist TEXT,
    scan_create_proxies INT NOT NULL DEFAULT 0,
    scan_create_editing_proxies INT NOT NULL DEFAULT 0,
    description BLOB,
    site_id INT
) ENGINE=InnoDB;

CREATE TABLE quillmere.media_space_locations (
    media_space_location_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    media_space_id INT,
    path TEXT
) ENGINE=InnoDB;

CREATE TABLE quillmere.files_in_media_spaces (
    media_space_location_id INT NOT NULL,
    file_id INT NOT NULL
) ENGINE=InnoDB;

CREATE TABLE quillmere.gone_file_locations (
    media_space_location_id INT NOT NULL,
    file_id INT NOT NULL
) ENGINE=InnoDB;

CREATE TABLE quillmere.archive_file_locations (
    media_space_location_id INT NOT NULL,
    file_id INT NOT NULL
) ENGINE=InnoDB;

CREATE TABLE quillmere.locked_locations (
    media_space_location_id INT NOT NULL PRIMARY KEY,
    until DATETIME
) ENGINE=InnoDB;

CREATE TABLE quillmere.zuv_tags (
    tag VARCHAR(255) NOT NULL PRIMARY KEY
) ENGINE=InnoDB;

CREATE TABLE quillmere.zuv_backups (
    backup_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    tag VARCHAR(255)
) ENGINE=InnoDB;
