#include "util/variantstream.h"

#include <QDateTime>
#include <QDebug>
#include <QIODevice>
#include <QStringList>
#include <QTimeZone>

#include <climits>

namespace Util {

namespace {

// How deep the readers of the values of one stream are nested in one another,
// on the thread that reads: a registered type's own reader may read a variant
// (a search filter's value, a mount point's options) that holds the registered
// type again, and each reader starting its own count would let a stream nest
// them until the stack runs out.
thread_local int streamNesting = 0;

// Types whose stream form is fixed-size or whose Qt reader allocates only as the
// bytes arrive. Everything else built into Qt that holds a counted array (polygons,
// vectors, pictures) is refused.
bool isPlainType(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QChar:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QBitArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QUuid:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QLine:
    case QMetaType::QLineF:
    case QMetaType::QLocale:
    case QMetaType::QColor:
    case QMetaType::Nullptr:
        return true;
    default:
        return false;
    }
}

// Types whose Qt reader takes bytes its writer never makes and changes them on the
// way in (a time spec out of range, a URL or locale name in another spelling):
// such a value streams out otherwise than it came in.
bool mayChangeOnReading(int type)
{
    return type == QMetaType::QDateTime || type == QMetaType::QUrl || type == QMetaType::QLocale;
}

// Qt reads a date-time in a time zone it does not know, but writing one crashes it.
bool writable(const QVariant &value)
{
    if (value.userType() != QMetaType::QDateTime)
        return true;
    const QDateTime dateTime = value.toDateTime();
    return dateTime.timeSpec() != Qt::TimeZone || dateTime.timeZone().isValid();
}

QByteArray streamedAt(const QVariant &value, int version)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(version);
    QMetaType::save(out, value.userType(), value.constData());
    return bytes;
}

// Takes the value as Qt writes it: written and read again until the bytes hold
// still, so that a value read here is written and read back as itself. False for
// one that does not settle.
bool settle(QVariant &value, int version)
{
    QByteArray bytes = streamedAt(value, version);
    for (int round = 0; round < 3; ++round) {
        QDataStream in(bytes);
        in.setVersion(version);
        QVariant again(value.userType(), nullptr);
        if (!QMetaType::load(in, value.userType(), again.data()) || in.status() != QDataStream::Ok
            || !writable(again))
            return false;
        const QByteArray written = streamedAt(again, version);
        if (written == bytes)
            return true;
        value = again;
        bytes = written;
    }
    return false;
}

// Qt 4 numbered some types otherwise: its user type was 127, its extended core
// types (long, short, char, float, ...) started at 128, and its GUI types from the
// size policy on sat one higher. Qt's own reader maps them the same way.
quint32 typeFromQt4(quint32 type)
{
    if (type == 127)
        return QMetaType::User;
    if (type >= 128 && type != QMetaType::User)
        return type - 97;
    if (type == 75)
        return QMetaType::QSizePolicy;
    if (type > 75 && type <= 86)
        return type - 1;
    return type;
}

class Reader
{
public:
    explicit Reader(QDataStream &stream) : m_stream(stream) {}

    bool read(QVariant &value)
    {
        value = QVariant();
        // QSettings keeps its values in Qt 4.0's form; Qt 3's forms are not read.
        if (m_stream.version() < QDataStream::Qt_4_0)
            return refuse("stream version before Qt 4:", m_stream.version());
        const StreamNesting nesting;
        if (nesting.tooDeep())
            return refuse("nesting deeper than", StreamNesting::maxDepth);
        quint32 type = 0;
        qint8 isNull = 0;
        m_stream >> type;
        if (m_stream.version() < QDataStream::Qt_5_0)
            type = typeFromQt4(type);
        // Qt 4.0 and 4.1 wrote no null flag.
        if (m_stream.version() >= QDataStream::Qt_4_2)
            m_stream >> isNull;
        if (m_stream.status() != QDataStream::Ok)
            return false;
        // Registered types always travel by name, behind the id User; a bare id
        // past it means whatever this process happened to register under it.
        if (type > quint32(QMetaType::User))
            return refuse("value type not taken from a peer:", int(qMin(type, quint32(INT_MAX))));
        if (type == quint32(QMetaType::User)) {
            QByteArray name;
            m_stream >> name;
            if (m_stream.status() != QDataStream::Ok)
                return false;
            type = quint32(QMetaType::type(name.constData()));
            if (type == QMetaType::UnknownType)
                return refuse("unknown type name", 0, name);
        }
        switch (type) {
        case QMetaType::UnknownType:
            // Before Qt 5 an invalid value was followed by an empty text.
            if (m_stream.version() < QDataStream::Qt_5_0) {
                QString nothing;
                m_stream >> nothing;
                return m_stream.status() == QDataStream::Ok;
            }
            return true;
        case QMetaType::QVariantList:
            return readList(value);
        case QMetaType::QVariantMap:
            return readMap<QVariantMap>(value);
        case QMetaType::QVariantHash:
            return readMap<QVariantHash>(value);
        case QMetaType::QStringList:
            return readTexts<QStringList>(value);
        case QMetaType::QByteArrayList:
            return readTexts<QByteArrayList>(value);
        default:
            break;
        }
        if (type < quint32(QMetaType::User) && !isPlainType(int(type)))
            return refuse("value type not taken from a peer:", int(type));
        // Made as Qt's own reader makes it, null flag included, so that the value
        // streams back to the same bytes.
        QVariant loaded = isNull ? QVariant(QVariant::Type(type)) : QVariant(int(type), nullptr);
        if (!loaded.isValid() || !QMetaType::load(m_stream, int(type), loaded.data())) {
            return refuse("no stream reader for type", int(type));
        }
        if (m_stream.status() != QDataStream::Ok)
            return false;
        if (!writable(loaded))
            return refuse("a date-time in a time zone that is not known, type", int(type));
        if (mayChangeOnReading(int(type)) && !settle(loaded, m_stream.version()))
            return refuse("a value that does not read back as itself, type", int(type));
        value = loaded;
        return true;
    }

private:
    bool refuse(const char *what, int number, const QByteArray &name = QByteArray())
    {
        qWarning() << "Util::readVariant - refused:" << what << number << name;
        m_stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }

    // Every element takes at least minSize bytes, so a count the rest of a
    // random-access device cannot hold is a lie; elements are appended one by one
    // as they arrive, never reserved. On a sequential device (a socket) the bytes
    // still to come are unknown: there the whole value's elements count against
    // one budget, so a peer that keeps sending cannot grow it without end.
    bool readCount(quint32 &count, int minSize)
    {
        m_stream >> count;
        if (m_stream.status() != QDataStream::Ok)
            return false;
        if (count > quint32(m_elementsLeft))
            return refuse("element count", int(qMin(count, quint32(INT_MAX))));
        const QIODevice *device = m_stream.device();
        if (device && !device->isSequential() && qint64(count) * minSize > device->bytesAvailable())
            return refuse("element count beyond the data:", int(count));
        m_elementsLeft -= count;
        return true;
    }

    bool readList(QVariant &value)
    {
        quint32 count = 0;
        if (!readCount(count, 5))
            return false;
        QVariantList list;
        for (quint32 i = 0; i < count; ++i) {
            QVariant element;
            if (!read(element))
                return false;
            list.append(element);
        }
        value = list;
        return true;
    }

    template<typename Map>
    bool readMap(QVariant &value)
    {
        quint32 count = 0;
        if (!readCount(count, 9))
            return false;
        Map map;
        for (quint32 i = 0; i < count; ++i) {
            QString key;
            m_stream >> key;
            QVariant element;
            if (m_stream.status() != QDataStream::Ok || !read(element))
                return false;
            map.insert(key, element);
        }
        value = map;
        return true;
    }

    template<typename List>
    bool readTexts(QVariant &value)
    {
        quint32 count = 0;
        if (!readCount(count, 4))
            return false;
        List list;
        for (quint32 i = 0; i < count; ++i) {
            typename List::value_type text;
            m_stream >> text;
            if (m_stream.status() != QDataStream::Ok)
                return false;
            list.append(text);
        }
        value = QVariant::fromValue(list);
        return true;
    }

    QDataStream &m_stream;
    qint64 m_elementsLeft = maxVariantElements;
};

} // namespace

StreamNesting::StreamNesting()
{
    ++streamNesting;
}

StreamNesting::~StreamNesting()
{
    --streamNesting;
}

bool StreamNesting::tooDeep() const
{
    return streamNesting > maxDepth;
}

QDataStream &readVariant(QDataStream &stream, QVariant &value)
{
    Reader reader(stream);
    if (!reader.read(value))
        value = QVariant();
    return stream;
}

} // namespace Util
