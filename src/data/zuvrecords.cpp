/*
 * Writes and reads the archive records field by field on a QDataStream and registers them with
 * Qt's meta-type system. A record's reader takes the fields in the order its writer puts them, so
 * the two must change together. Lists are read through readList, which is told the fewest bytes
 * one element can take, worked out from the two constants below. Registration runs by itself
 * during static initialisation, through the constant at the end.
 */
#include "data/zuvrecords.h"

#include "data/datastreamlist.h"
#include "data/ingestdevicetype.h"
#include "data/restorejob.h"
#include "media/metatype.h"

namespace Zuv {

namespace {
// Smallest stream forms: an empty or null text takes 4 bytes, a host address 1.
constexpr int kText = 4;
// A QHostAddress starts with one protocol byte and a null address has nothing after it. This is
// the floor, not the usual size: an IPv4 address takes 5 bytes.
constexpr int kAddress = 1;
} // namespace

QDataStream &operator<<(QDataStream &stream, const RestoreTarget &value)
{
    return stream << value.text1 << value.text2 << value.text3 << value.text4 << value.text5;
}

QDataStream &operator>>(QDataStream &stream, RestoreTarget &value)
{
    return stream >> value.text1 >> value.text2 >> value.text3 >> value.text4 >> value.text5;
}

QDataStream &operator<<(QDataStream &stream, const Backup &value)
{
    return stream << value.text1 << value.text2;
}

QDataStream &operator>>(QDataStream &stream, Backup &value)
{
    return stream >> value.text1 >> value.text2;
}

QDataStream &operator<<(QDataStream &stream, const BackupLocationOnZuvServer &value)
{
    return stream << value.address << value.text;
}

QDataStream &operator>>(QDataStream &stream, BackupLocationOnZuvServer &value)
{
    return stream >> value.address >> value.text;
}

QDataStream &operator<<(QDataStream &stream, const BackupTapeServer &value)
{
    return stream << value.address << value.text;
}

QDataStream &operator>>(QDataStream &stream, BackupTapeServer &value)
{
    return stream >> value.address >> value.text;
}

QDataStream &operator<<(QDataStream &stream, const BackupRaid &value)
{
    return stream << value.address << value.text1 << value.text2;
}

QDataStream &operator>>(QDataStream &stream, BackupRaid &value)
{
    return stream >> value.address >> value.text1 >> value.text2;
}

QDataStream &operator<<(QDataStream &stream, const FileDetail &value)
{
    return stream << value.hash << value.path;
}

QDataStream &operator>>(QDataStream &stream, FileDetail &value)
{
    return stream >> value.hash >> value.path;
}

QDataStream &operator<<(QDataStream &stream, const BackupDetail &value)
{
    stream << value.tag;
    return Kelm::DataStream::writeList(stream, value.files);
}

QDataStream &operator>>(QDataStream &stream, BackupDetail &value)
{
    stream >> value.tag;
    // A FileDetail is a byte array and a text, each with at least a 4-byte length: 8 bytes.
    return Kelm::DataStream::readList(stream, value.files, 2 * kText, "Zuv::BackupDetail");
}

QDataStream &operator>>(QDataStream &stream, QList<RestoreTarget> &list)
{
    // Five texts give 20 bytes. The factor follows the fields of the record and has to change with
    // them.
    return Kelm::DataStream::readList(stream, list, 5 * kText, "Zuv::RestoreTarget list");
}

QDataStream &operator>>(QDataStream &stream, QList<BackupRaid> &list)
{
    // 1 + 2 * 4 = 9 bytes for a null address and two empty texts.
    return Kelm::DataStream::readList(stream, list, kAddress + 2 * kText, "Zuv::BackupRaid list");
}

QDataStream &operator>>(QDataStream &stream, QList<BackupTapeServer> &list)
{
    return Kelm::DataStream::readList(stream, list, kAddress + kText, "Zuv::BackupTapeServer list");
}

QDataStream &operator>>(QDataStream &stream, BackupDetailList &list)
{
    // The second kText covers the nested list of files, not another text.
    return Kelm::DataStream::readList(stream, list, 2 * kText, "Zuv::BackupDetailList");
}

void registerMetaTypes()
{
    using Media::registerStreamableType;
    registerRestoreJobTypes();
    registerStreamableType<Ingest::DeviceType>("Ingest::DeviceType");
    registerStreamableType<Ingest::DeviceTypes>("Ingest::DeviceTypes");
    registerStreamableType<RestoreTarget>("Zuv::RestoreTarget");
    registerStreamableType<Backup>("Zuv::Backup");
    registerStreamableType<BackupLocationOnZuvServer>("Zuv::BackupLocationOnZuvServer");
    registerStreamableType<BackupDetail>("Zuv::BackupDetail");
    registerStreamableType<BackupRaid>("Zuv::BackupRaid");
    registerStreamableType<BackupTapeServer>("Zuv::BackupTapeServer");
    registerStreamableType<FileDetail>("Zuv::FileDetail");
}

namespace {
// The comma operator runs the registration and leaves 0 as the value. The order against statics of
// other translation units is not fixed, so an initialiser there that needs these types has to call
// registerMetaTypes() itself.
const int kRegistered = (registerMetaTypes(), 0);
} // namespace

} // namespace Zuv
