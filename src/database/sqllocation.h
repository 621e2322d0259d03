#pragma once

#include <QDateTime>

namespace SQL::Location {

//! Deletes a media-space location row; false for an id below 1.
bool deleteLocation(int locationId);
//! True while an online, gone or archive file link names the location.
bool isInUse(int locationId);
//! Whether the location is locked; with \a until given, the lock's end (UTC)
//! is written to it.
bool lockedUntil(int locationId, QDateTime *until = nullptr);

} // namespace SQL::Location
