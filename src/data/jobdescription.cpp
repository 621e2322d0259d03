/*
 * Streams job descriptions and their lists, and registers both types during static initialisation.
 * Reader and writer must keep the same field order, since the stream carries no field names.
 */
#include "data/jobdescription.h"

#include "data/appendlist_p.h"
#include "media/metatype.h"

namespace Ingest {

QDataStream &operator<<(QDataStream &stream, const JobDescription &job)
{
    stream << job.id;
    Kelm::DataStream::writeList(stream, job.sourceIds);
    return stream << job.channel << job.user << job.type << job.state << job.extraNumber;
}

QDataStream &operator>>(QDataStream &stream, JobDescription &job)
{
    stream >> job.id;
    // A uuid takes 16 bytes in the stream, the least size of an element here. Ids already in the
    // record stay in front of those read, so an exact copy needs a fresh record.
    Kelm::DataStream::appendList(stream, job.sourceIds, 16, "Ingest::JobDescription sources");
    return stream >> job.channel >> job.user >> job.type >> job.state >> job.extraNumber;
}

QDataStream &operator<<(QDataStream &stream, const JobDescriptionList &list)
{
    return Kelm::DataStream::writeList(stream, list);
}

// The least size adds up to 40 bytes, so a count of 10 needs at least 400 bytes behind it.
QDataStream &operator>>(QDataStream &stream, JobDescriptionList &list)
{
    // A uuid, an empty source list, a number, a text and three numbers.
    return Kelm::DataStream::appendList(stream, list, 16 + 4 + 4 + 4 + 12, "Ingest::JobDescriptionList");
}

void registerJobDescriptionMetaTypes()
{
    Media::registerStreamableType<JobDescription>("Ingest::JobDescription");
    Media::registerStreamableType<JobDescriptionList>("Ingest::JobDescriptionList");
}

namespace {
const int kRegistered = (registerJobDescriptionMetaTypes(), 0);
} // namespace

} // namespace Ingest
