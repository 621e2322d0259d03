// fuzz-libs: kelm_amqp
// Reads arbitrary bytes as what a broker sends: a run of AMQP frames cut the
// way the client cuts them from its socket, each frame parsed by its type and
// every method's arguments read with the field reader; and the same bytes as
// a bare field table. Whatever the readers produce must write and read again.
#include "amqp/qamqpcontentbodyframe.h"
#include "amqp/qamqpcontentframe.h"
#include "amqp/qamqpframe.h"
#include "amqp/qamqpmethodframe.h"
#include "amqp/qamqptable.h"

#include <QtEndian>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

using namespace QAmqpMetaType;

// Reads arguments as a sequence of the method-argument types the input picks.
void readArguments(const QByteArray &arguments, quint16 selector)
{
    static const ValueType types[] = {Boolean, ShortUint, LongUint, LongLongUint, ShortString,
                                      LongString, ShortShortUint, Timestamp, Hash, Void};
    QDataStream in(arguments);
    for (int i = 0; i < 8 && in.status() == QDataStream::Ok && !in.atEnd(); ++i) {
        const ValueType type = types[(selector >> (i * 2)) % (sizeof(types) / sizeof(types[0]))];
        QAmqpFrame::readAmqpField(in, type);
    }
}

void roundTrip(const QAmqpTable &table)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << table;
    QDataStream in(bytes);
    QAmqpTable again;
    in >> again;
}

} // namespace

extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 262144)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    {
        QDataStream in(bytes);
        QAmqpTable table;
        in >> table;
        roundTrip(table);
    }

    constexpr quint32 frameMax = 131072;
    int offset = 0;
    while (bytes.size() - offset >= 7) {
        const char *header = bytes.constData() + offset;
        const quint8 type = quint8(header[0]);
        const quint32 payload = qFromBigEndian<quint32>(header + 3);
        if (payload > frameMax || quint32(bytes.size() - offset) < payload + 8)
            break;
        const QByteArray frameBytes = bytes.mid(offset, int(payload) + 8);
        offset += int(payload) + 8;
        if (quint8(frameBytes.at(frameBytes.size() - 1)) != 0xCE)
            break;
        QDataStream in(frameBytes);
        switch (type) {
        case QAmqpFrame::Method: {
            QAmqpMethodFrame frame;
            in >> frame;
            readArguments(frame.arguments(), frame.id() ^ frame.methodClass());
            break;
        }
        case QAmqpFrame::Header: {
            QAmqpContentFrame frame;
            in >> frame;
            if (in.status() == QDataStream::Ok) {
                QByteArray again;
                QDataStream out(&again, QIODevice::WriteOnly);
                out << frame;
            }
            break;
        }
        case QAmqpFrame::Body: {
            QAmqpContentBodyFrame frame;
            in >> frame;
            break;
        }
        default:
            break;
        }
    }
    return 0;
}
