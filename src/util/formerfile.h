#pragma once

#include <QString>

#include <functional>

namespace Util {

//! Puts a file that is no longer to be read out of the way under its name with
//! ".unreadable-<UTC time>", so that nothing in it is lost, and warns (the
//! line starting with \a who) why and where it went.
//! Renames \a fileName beside itself, \a label and the time appended, and
//! warns with \a who and \a why; returns the new name.
QString setFileAside(const QString &fileName, const char *who, const char *why, const char *label = "unreadable");

//! Takes over, once, the file an earlier version kept under a former name of
//! the same thing: when \a currentFile is not there yet, \a rewrite reads
//! \a formerFile and writes what it holds to \a currentFile (false when it could
//! not: it warned, and the former file is left for a later start, or set aside),
//! then the former file goes. Written before it is removed, so a crash between
//! leaves both, and the next start, finding the current file there, sets the
//! former one aside instead of taking it again. True when it was taken over.
bool takeOverFormerFile(const QString &formerFile, const QString &currentFile, const char *who,
                        const std::function<bool()> &rewrite);

} // namespace Util
