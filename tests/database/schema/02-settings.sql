CREATE DATABASE settings;
CREATE TABLE settings.version (major INT NOT NULL, minor INT NOT NULL, revision INT NOT NULL);
INSERT INTO settings.version VALUES (5, 0, 0);

CREATE TABLE settings.users (
    user_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    user VARCHAR(255) NOT NULL,
    UNIQUE KEY (user)
) ENGINE=InnoDB;

CREATE TABLE settings.settings_keys (
    key_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    keystring VARCHAR(512) NOT NULL,
    UNIQUE KEY (keystring)
) ENGINE=InnoDB;

CREATE TABLE settings.settings_values (
    value_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    user_id INT NOT NULL,
    key_id INT NOT NULL,
    setting_value LONGBLOB,
    UNIQUE KEY (user_id, key_id),
    FOREIGN KEY (user_id) REFERENCES settings.users (user_id) ON DELETE CASCADE,
    FOREIGN KEY (key_id) REFERENCES settings.settings_keys (key_id) ON DELETE CASCADE
) ENGINE=InnoDB;
