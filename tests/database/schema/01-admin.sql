CREATE DATABASE admin;
CREATE TABLE admin.version (major INT NOT NULL, minor INT NOT NULL, revision INT NOT NULL);
INSERT INTO admin.version VALUES (5, 0, 1);

CREATE TABLE admin.users (
    user_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    username VARCHAR(255) NOT NULL
) ENGINE=InnoDB;
