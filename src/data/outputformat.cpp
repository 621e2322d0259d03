#include "data/outputformat.h"

#include "data/datastreamlist.h"
#include "media/metatype.h"

#include <QDebug>

namespace Ingest {

namespace {
const int kRegistered = Media::registerStreamableType<OutputFormat>("Ingest::OutputFormat")
    + Media::registerStreamableType<QList<OutputFormat>>("QList<Ingest::OutputFormat>");
} // namespace

QDataStream &operator<<(QDataStream &stream, const OutputFormat &format)
{
    return stream << format.text1 << format.text2 << format.name << format.videoEncoding << format.audioEncoding
                  << format.frameRate << format.flag1 << format.visible << format.flag3 << format.flag4
                  << format.flag5 << format.id();
}

QDataStream &operator>>(QDataStream &stream, OutputFormat &format)
{
    stream >> format.text1 >> format.text2 >> format.name >> format.videoEncoding >> format.audioEncoding
        >> format.frameRate >> format.flag1 >> format.visible >> format.flag3 >> format.flag4 >> format.flag5;
    if (!format.visible)
        qDebug() << "invisible:" << format.name;
    qint32 id = 0;
    stream >> id;
    format.m_id = id;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, QList<OutputFormat> &formats)
{
    // Three texts, the encodings, the rate, five flags and the id: well over 40 bytes.
    return Kelm::DataStream::readList(stream, formats, 40, "Ingest::OutputFormat list");
}

} // namespace Ingest
