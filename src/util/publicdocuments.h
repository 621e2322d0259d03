#pragma once

#include <QString>

namespace Util {

//! The machine-wide folder shared by every user, with a trailing "/".
QString publicDocumentsFolder();

//! The path of a configuration file kept under the public documents folder:
//! the folder, "Quillmere/", the folder name, "/" and the file name.
QString configFilePath(const QString &folder, const QString &file);

} // namespace Util
