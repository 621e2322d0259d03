/*
 * Decodes one serialized QVariant recursively, checking type, depth and element counts before it
 * builds anything. readVariant creates a Reader for each top-level value; Reader::read takes the
 * type header and then either loops over a container's elements, calling itself for nested
 * variants, or hands a leaf to QMetaType::load. The Reader's element budget is shared by all
 * containers it reads itself, while depth is passed down as an argument. A failure leaves an error
 * status on the stream and unwinds through false returns.
 */
#include "util/variantreader.h"

#include <QDebug>
#include <QHash>
#include <QMap>
#include <QStringList>

namespace Util {

namespace {

constexpr int kMaxDepth = 32;

// Built-in types whose stream readers allocate no more than the bytes they have
// read (numbers, texts and byte arrays read in chunks, dates, geometry).
bool isPlainType(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QBitArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QLine:
    case QMetaType::QLineF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QUuid:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

// Holds the state for one top-level value. Reusing an instance for a second value would carry over
// the elements already spent, since the budget is never refilled.
class Reader
{
public:
    explicit Reader(QDataStream &stream) : m_stream(stream) {}

    bool read(QVariant &value, int depth);

private:
    // Warns and marks the stream corrupt only while its status is still Ok, so an earlier error
    // such as ReadPastEnd keeps its own status. Returning false lets callers write return
    // fail(...).
    bool fail(const char *what, qint64 number = 0)
    {
        if (m_stream.status() == QDataStream::Ok) {
            qWarning() << "Util::readVariant -" << what << number;
            m_stream.setStatus(QDataStream::ReadCorruptData);
        }
        return false;
    }
    bool ok() const { return m_stream.status() == QDataStream::Ok; }
    //! A container count, charged against the elements left for the whole value.
    bool readCount(quint32 &count, int minElementSize);
    template<typename Map>
    bool readMap(Map &map, int depth);

    QDataStream &m_stream;
    qint64 m_elementsLeft = maxVariantElements;
};

// minElementSize is the fewest bytes one element can occupy in the stream: 4 for a text's or byte
// array's length, 5 for a variant's type id and null flag.
bool Reader::readCount(quint32 &count, int minElementSize)
{
    m_stream >> count;
    if (!ok())
        return false;
    // This test keeps m_elementsLeft from going below zero in the subtraction further down, which
    // the cast to quint32 relies on.
    if (count > quint32(m_elementsLeft))
        return fail("refused element count", count);
    const QIODevice *device = m_stream.device();
    // A sequential device such as a socket knows only the bytes that have arrived so far, so just
    // the budget applies there. Otherwise a list announcing 1000 elements needs at least 5000
    // bytes, and is refused when 200 remain.
    if (device && !device->isSequential() && qint64(count) * minElementSize > device->bytesAvailable())
        return fail("element count exceeds the data:", count);
    // Nested containers draw on the same budget: a list of two lists holding 3 and 2 elements
    // costs 2 + 3 + 2 = 7.
    m_elementsLeft -= count;
    return true;
}

// Serves both QVariantMap and QVariantHash. A repeated key replaces the earlier element but still
// counts against the budget.
template<typename Map>
bool Reader::readMap(Map &map, int depth)
{
    quint32 count = 0;
    if (!readCount(count, 4 + 5))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        QVariant element;
        m_stream >> key;
        if (!ok() || !read(element, depth + 1))
            return false;
        map.insert(key, element);
    }
    return true;
}

// The value is reset first and assigned only once a container or leaf has been read completely, so
// a failure never leaves a partly filled one behind.
bool Reader::read(QVariant &value, int depth)
{
    value = QVariant();
    // The outermost value has depth 0, so depth 32 is still read and 33 is refused before any of
    // its bytes are consumed.
    if (depth > kMaxDepth)
        return fail("nesting deeper than", kMaxDepth);
    quint32 type = 0;
    qint8 isNull = 0;
    m_stream >> type >> isNull;
    if (!ok())
        return false;
    // Registered types always travel by name, behind the id User.
    if (type > QMetaType::User)
        return fail("value type not taken:", type);
    if (type == QMetaType::User) {
        QByteArray name;
        m_stream >> name;
        if (!ok())
            return false;
        // Numeric ids of registered types are handed out at run time and can differ between
        // processes, so the name is resolved to the id valid here. The type must therefore be
        // registered before a value of it is read.
        type = quint32(QMetaType::type(name.constData()));
        if (type == QMetaType::UnknownType) {
            qWarning() << "Util::readVariant - unknown type name:" << name.left(64);
            m_stream.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
    }
    switch (type) {
    // An invalid variant is a legitimate value: it succeeds and stays invalid, so callers must
    // look at the stream status to tell it from a failure.
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QVariantList: {
        quint32 count = 0;
        if (!readCount(count, 5))
            return false;
        QVariantList list;
        for (quint32 i = 0; i < count; ++i) {
            QVariant element;
            if (!read(element, depth + 1))
                return false;
            list.append(element);
        }
        value = list;
        return true;
    }
    case QMetaType::QStringList: {
        quint32 count = 0;
        if (!readCount(count, 4))
            return false;
        QStringList list;
        for (quint32 i = 0; i < count; ++i) {
            QString text;
            m_stream >> text;
            if (!ok())
                return false;
            list.append(text);
        }
        value = list;
        return true;
    }
    case QMetaType::QByteArrayList: {
        quint32 count = 0;
        if (!readCount(count, 4))
            return false;
        QByteArrayList list;
        for (quint32 i = 0; i < count; ++i) {
            QByteArray bytes;
            m_stream >> bytes;
            if (!ok())
                return false;
            list.append(bytes);
        }
        value = QVariant::fromValue(list);
        return true;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        if (!readMap(map, depth))
            return false;
        value = map;
        return true;
    }
    case QMetaType::QVariantHash: {
        QVariantHash hash;
        if (!readMap(hash, depth))
            return false;
        value = hash;
        return true;
    }
    default:
        break;
    }
    // Registered types of this program (type ids past the built-in ones) read
    // themselves with their own checked operators.
    if (!isPlainType(int(type)) && int(type) < QMetaType::User)
        return fail("value type not taken:", type);
    // Default-constructs a value of the type, giving load an object to fill in place. Load fails
    // for a type registered without stream operators.
    QVariant loaded(int(type), nullptr);
    if (!loaded.isValid() || !QMetaType::load(m_stream, int(type), loaded.data()))
        return fail("no stream operator for type", type);
    if (!ok())
        return false;
    value = loaded;
    return true;
}

} // namespace

// Clears whatever was stored in value on failure; the error itself is reported only through the
// status of the returned stream.
QDataStream &readVariant(QDataStream &stream, QVariant &value)
{
    Reader reader(stream);
    if (!reader.read(value, 0))
        value = QVariant();
    return stream;
}

} // namespace Util
