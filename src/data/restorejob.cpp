#include "data/restorejob.h"

#include "data/datastreamlist.h"
#include "media/metatype.h"

#include <QTimeZone>

namespace Zuv {

using Kelm::DataStream::readList;
using Kelm::DataStream::writeList;

namespace {

// A time in a zone this machine does not know cannot even be written back (Qt
// crashes writing an invalid zone), so it is kept as the same wall time in UTC.
void readTime(QDataStream &stream, QDateTime &time)
{
    stream >> time;
    if (time.timeSpec() == Qt::TimeZone && !time.timeZone().isValid()) {
        qWarning() << "Zuv::RestoreJob - unknown time zone from stream, taking the time as UTC";
        time = QDateTime(time.date(), time.time(), Qt::UTC);
    }
}

} // namespace

QDataStream &operator<<(QDataStream &stream, const RestoreItem &item)
{
    stream << item.id << item.clipId << item.imageId << item.fileId << item.fourthId << item.name << item.start
           << item.end << item.text << item.state << item.uuid1 << item.uuid2 << item.number << item.count;
    return writeList(stream, item.messages);
}

QDataStream &operator>>(QDataStream &stream, RestoreItem &item)
{
    stream >> item.id >> item.clipId >> item.imageId >> item.fileId >> item.fourthId >> item.name >> item.start
        >> item.end >> item.text >> item.state >> item.uuid1 >> item.uuid2 >> item.number >> item.count;
    return readList(stream, item.messages, 4, "Zuv::RestoreItem messages");
}

QDataStream &operator<<(QDataStream &stream, const RestoreJob &job)
{
    // The fourth text travels before the third.
    stream << job.id << job.secondNumber << job.text1 << job.text2 << job.name << job.text4 << job.text3;
    writeList(stream, job.items);
    stream << job.target << job.targetLocation << job.time << job.linkToSource << job.state;
    return writeList(stream, job.messages);
}

QDataStream &operator>>(QDataStream &stream, RestoreJob &job)
{
    stream >> job.id >> job.secondNumber >> job.text1 >> job.text2 >> job.name >> job.text4 >> job.text3;
    // An item takes well over 100 bytes: three uuids, two timecodes, numbers and texts.
    readList(stream, job.items, 100, "Zuv::RestoreJob items");
    stream >> job.target >> job.targetLocation;
    readTime(stream, job.time);
    stream >> job.linkToSource >> job.state;
    return readList(stream, job.messages, 4, "Zuv::RestoreJob messages");
}

int registerRestoreJobTypes()
{
    static const int registered = (Media::registerStreamableType<RestoreItem>("Zuv::RestoreItem"),
                                   Media::registerStreamableType<RestoreJob>("Zuv::RestoreJob"));
    return registered;
}

} // namespace Zuv
