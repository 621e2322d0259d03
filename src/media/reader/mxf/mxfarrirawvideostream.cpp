/*
 * Answers each packet request with a warning and a default section; the constructor takes a device
 * but passes only the other arguments on.
 */
#include "media/reader/mxf/mxfarrirawvideostream.h"

#include <QDebug>

namespace Media {

MxfArriRawVideoStream::MxfArriRawVideoStream(QIODevice *, Mxf::PacketReader *reader, int component,
                                             const Encoding &encoding)
    : MxfVideoStream(reader, component, encoding)
{
}

Mem::Section MxfArriRawVideoStream::getData()
{
    qWarning() << "MxfArriRawVideoStream: not available on this OS (yet)";
    return Mem::Section();
}

} // namespace Media
