#pragma once

#include "data/filelocationdata.h"

namespace SQL::MediaSpace {

bool deleteFileLink(const Kelm::LocationData &location);
bool deleteGoneFileLink(const Kelm::LocationData &location);
bool deleteArchiveFileLink(const Kelm::LocationData &location);
//! The online, gone and archive links of one file location; stops at the first failure.
bool deleteLinks(const Kelm::LocationData &location);
//! Every link of a file; stops at the first failure.
bool deleteFileLinks(int fileId);

} // namespace SQL::MediaSpace
