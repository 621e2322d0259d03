#pragma once

#include <QMap>
#include <QString>

namespace Kelm {
class MediaSpaceData;
}

namespace Util {

//! The name under which a media space is mounted on an ingest server: "%1@%2" with
//! the user part of its storage kind (the credentials' user name, or a fixed word)
//! and the media space's name.
QString mountName(const Kelm::MediaSpaceData &mediaSpace);

//! Label → folder of every network drive of this machine (on Linux: every
//! network file system mount, labelled by its share name).
QMap<QString, QString> mappedNetworkDrives();

} // namespace Util
