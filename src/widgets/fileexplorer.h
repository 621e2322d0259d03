#pragma once

#include <QString>

//! Shows files in the desktop's file manager.
namespace FileExplorer {

//! Asks the session's file manager (org.freedesktop.FileManager1) to show the
//! file selected in its folder, without waiting for it; when no file manager
//! answers, the folder holding the file is opened instead. False when the path
//! is empty.
bool showItem(const QString &path);

} // namespace FileExplorer
