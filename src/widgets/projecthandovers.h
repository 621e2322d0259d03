#pragma once

#include "data/projectdata.h"

#include <QString>

#include <functional>

//! What the project tree hands to folders that come after it: they register
//! their dialogs here, and the tree calls them without knowing their types.
namespace ProjectHandOvers {

using AafImport = std::function<void(const QString &path, const Kelm::ProjectData &project)>;

//! Registers the AAF import; an empty function removes it.
void setAafImport(const AafImport &import);
//! Runs the registered import modally; false when none is registered.
bool runAafImport(const QString &path, const Kelm::ProjectData &project);

} // namespace ProjectHandOvers
