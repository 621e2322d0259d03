-- Schemas the client only version-checks.
CREATE DATABASE kelm_scan;
CREATE TABLE kelm_scan.version (major INT NOT NULL, minor INT NOT NULL, revision INT NOT NULL);
INSERT INTO kelm_scan.version VALUES (5, 0, 8);

CREATE DATABASE kelm_automation;
CREATE TABLE kelm_automation.version (major INT NOT NULL, minor INT NOT NULL, revision INT NOT NULL);
INSERT INTO kelm_automation.version VALUES (5, 0, 0);

CREATE DATABASE kelm_render;
CREATE TABLE kelm_render.version (major INT NOT NULL, minor INT NOT NULL, revision INT NOT NULL);
INSERT INTO kelm_render.version VALUES (5, 0, 1);

CREATE DATABASE kelm_ingest;
CREATE TABLE kelm_ingest.version (major INT NOT NULL, minor INT NOT NULL, revision INT NOT NULL);
INSERT INTO kelm_ingest.version VALUES (5, 0, 0);
