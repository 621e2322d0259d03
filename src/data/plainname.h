#pragma once

#include <QString>

namespace Kelm {

//! True for a server-supplied name that may become one component of a local path
//! or URL: not empty, not "." or "..", and without separators or NUL characters.
bool isPlainName(const QString &name);

} // namespace Kelm
