#include "data/proxymanagementconfig.h"

#include "data/datastreamlist.h"

namespace {

// A field the reply no longer reaches keeps its default: Qt's readers zero their
// target before they find the stream empty.
template<typename T>
void take(QDataStream &stream, T &field)
{
    T value;
    stream >> value;
    if (stream.status() == QDataStream::Ok)
        field = value;
}

} // namespace

QDataStream &operator>>(QDataStream &stream, ProxyManagementConfig &config)
{
    take(stream, config.flag1);
    take(stream, config.flag2);
    take(stream, config.flag3);
    take(stream, config.flag4);
    take(stream, config.flag5);
    take(stream, config.flag6);
    take(stream, config.number);
    take(stream, config.flag8);
    if (stream.status() == QDataStream::Ok) {
        QStringList texts;
        Kelm::DataStream::readList(stream, texts, 4, "ProxyManagementConfig");
        if (stream.status() == QDataStream::Ok)
            config.texts = texts;
    }
    take(stream, config.flag10);
    take(stream, config.time);
    take(stream, config.date);
    take(stream, config.interval);
    take(stream, config.flag14);
    return stream;
}
