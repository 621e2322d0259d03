/*
 * Converts between Qt variants and the binary form of AMQP field tables and arrays, in both
 * directions. When writing, a variant's runtime type picks a value type and its tag, and the
 * entries go into a memory buffer whose byte count is sent ahead of them. When reading, that count
 * cuts the table or array out of the stream first, so a bad entry costs only the rest of its own
 * container. Strings, booleans, timestamps and nested tables are passed on to QAmqpFrame. The
 * array and table readers share a per-thread depth count that bounds their recursion.
 */
#include "qamqptable.h"

#include "qamqpcodec_p.h"
#include "qamqpframe.h"

#include <QDateTime>

#include <limits>

namespace {

using namespace QAmqpMetaType;

// Tables and arrays nest; a hostile peer could nest them until the stack runs
// out. Deeper values are refused.
constexpr int maxNesting = 32;
// Kept outside the calls because the stream operators have no parameter to pass a depth through;
// per thread, so parallel decoders do not count each other's levels.
thread_local int nesting = 0;

// Counts one container level for as long as it lives, so each early return in a reader gives its
// level back.
struct NestingGuard
{
    NestingGuard() { ++nesting; }
    ~NestingGuard() { --nesting; }
    // The guard has already counted its own level: 32 nested containers pass, the 33rd is refused.
    bool tooDeep() const { return nesting > maxNesting; }
};

struct TagEntry
{
    char tag;
    ValueType type;
};

// The tags this client reads and writes.
constexpr TagEntry tagTable[] = {
    {'t', Boolean},  {'b', ShortShortInt}, {'s', ShortInt}, {'I', LongInt},  {'l', LongLongInt},
    {'f', Float},    {'d', Double},        {'D', Decimal},  {'S', LongString}, {'A', Array},
    {'T', Timestamp}, {'F', Hash},         {'x', Bytes},    {'V', Void},
};

// Reverse lookup in tagTable, so reading and writing cannot disagree about a tag.
char tagFor(ValueType type)
{
    for (const TagEntry &entry : tagTable) {
        if (entry.type == type)
            return entry.tag;
    }
    // Reached by value types that have no tag here, such as ShortString, which serves for keys
    // only.
    return 0;
}

// Variant types written with one fixed value type.
struct VariantEntry
{
    int metaType;
    ValueType type;
};

// Integer types other than LongLong are absent because their tag depends on the value or needs a
// range check; see valueTypeToOctet(). An invalid variant counts as Void and so travels as a bare
// tag.
constexpr VariantEntry variantTable[] = {
    {QMetaType::UnknownType, Void}, {QMetaType::Void, Void},          {QMetaType::Bool, Boolean},
    {QMetaType::LongLong, LongLongInt}, {QMetaType::Double, Double},  {QMetaType::Float, Float},
    {QMetaType::QVariantList, Array}, {QMetaType::QString, LongString}, {QMetaType::QByteArray, Bytes},
    {QMetaType::QDateTime, Timestamp}, {QMetaType::QVariantHash, Hash},
};

bool isSignedInteger(int metaType)
{
    return metaType == QMetaType::Int || metaType == QMetaType::Short || metaType == QMetaType::SChar ||
           metaType == QMetaType::Long;
}

bool isUnsignedInteger(int metaType)
{
    return metaType == QMetaType::UInt || metaType == QMetaType::UShort || metaType == QMetaType::UChar ||
           metaType == QMetaType::ULong;
}

// Integers go out in the narrowest signed tag that holds them, chosen by
// magnitude, so an unsigned value never turns negative on the wire.
ValueType integerType(qint64 value)
{
    // Subtracting in unsigned arithmetic also works for the lowest qint64, whose negation would
    // overflow. As the limits are the positive ones, -127 goes out as ShortShortInt but -128, with
    // magnitude 128, as ShortInt; 40000 becomes LongInt.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    if (magnitude <= 127)
        return ShortShortInt;
    if (magnitude <= 32767)
        return ShortInt;
    if (magnitude <= quint64(std::numeric_limits<qint32>::max()))
        return LongInt;
    return LongLongInt;
}

// The prefix counts bytes, not elements: the list 5, 300 gives b 05 s 01 2C, so the length is 5.
// An element without a tag adds nothing, and those after it move up.
void writeArray(QDataStream &stream, const QVariantList &list)
{
    QByteArray buffer;
    QDataStream out(&buffer, QIODevice::WriteOnly);
    for (const QVariant &value : list)
        QAmqpTable::writeFieldValue(out, value);
    stream << quint32(buffer.size());
    // Raw, because streaming the QByteArray itself would put a second length in front.
    stream.writeRawData(buffer.constData(), buffer.size());
}

// Reads a byte length, then tag and value pairs until those bytes are used up. A refused array
// marks the caller's stream as corrupt; a fault inside the array only ends the list early.
QVariant readArray(QDataStream &stream)
{
    NestingGuard guard;
    quint32 length = 0;
    stream >> length;
    QByteArray bytes;
    // Checked before the content is read, so no further recursion happens. The corrupt status is
    // what tells the enclosing reader to stop, since an invalid variant alone could also be a
    // genuine value.
    if (guard.tooDeep()) {
        qWarning() << "QAmqpTable: field array nested too deep; refused";
        stream.setStatus(QDataStream::ReadCorruptData);
        return QVariant();
    }
    if (!QAmqpCodec::readBytes(stream, length, &bytes)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return QVariant();
    }
    QVariantList list;
    // A stream of its own confines the elements to this array: a value with a wrong size cannot
    // run on into the data behind it.
    QDataStream in(bytes);
    while (!in.atEnd()) {
        qint8 tag = 0;
        in >> tag;
        const ValueType type = QAmqpTable::valueTypeForOctet(tag);
        if (type == Invalid)
            break; // the length of the value is unknown: nothing after it can be read
        const QVariant value = QAmqpTable::readFieldValue(in, type);
        // Only the inner stream has failed, so the elements already read are kept and the caller
        // can go on after the array.
        if (!QAmqpCodec::ok(in)) {
            qAmqpDebug() << Q_FUNC_INFO << "truncated array value";
            break;
        }
        list.append(value);
    }
    return list;
}

} // namespace

QAmqpMetaType::ValueType QAmqpTable::valueTypeForOctet(qint8 octet)
{
    for (const TagEntry &entry : tagTable) {
        if (entry.tag == octet)
            return entry.type;
    }
    qAmqpDebug() << Q_FUNC_INFO << "invalid octet received: " << char(octet);
    return Invalid;
}

// Chooses by the variant's stored type, not by what it could convert to. The result 0 means no
// tag, and typeOut then receives Invalid.
qint8 QAmqpTable::valueTypeToOctet(const QVariant &value, QAmqpMetaType::ValueType *typeOut)
{
    const int userType = value.userType();
    ValueType type = Invalid;
    if (isSignedInteger(userType)) {
        type = integerType(value.toLongLong());
    } else if (isUnsignedInteger(userType)) {
        const quint64 v = value.toULongLong();
        // The range check must come before the cast: above the qint64 maximum the cast would give
        // a negative number.
        type = v > quint64(std::numeric_limits<qint64>::max()) ? Invalid : integerType(qint64(v));
    } else if (userType == QMetaType::ULongLong) {
        // A signed 64-bit tag cannot hold the top half.
        type = value.toULongLong() > quint64(std::numeric_limits<qint64>::max()) ? Invalid : LongLongInt;
    } else if (userType == qMetaTypeId<QAMQP::Decimal>()) {
        type = Decimal;
    } else if (userType == qMetaTypeId<QAmqpTable>()) {
        type = Hash;
    } else {
        for (const VariantEntry &entry : variantTable) {
            if (entry.metaType == userType)
                type = entry.type;
        }
    }
    if (typeOut)
        *typeOut = type;
    if (type == Invalid) {
        qWarning() << "QAmqpTable: no field-table type for a value of type" << value.typeName()
                   << "(" << userType << "); it is left out";
        return 0;
    }
    return qint8(tagFor(type));
}

// The type must come from the tag already read, since the value bytes do not describe themselves.
// Success shows only in the stream's status; a truncated number still returns a variant.
QVariant QAmqpTable::readFieldValue(QDataStream &stream, QAmqpMetaType::ValueType type)
{
    switch (type) {
    case Boolean:
    case ShortString:
    case LongString:
    case Timestamp:
    case Hash:
    case Void:
    case ShortUint:
    case LongUint:
    case LongLongUint:
    case ShortShortUint:
        return QAmqpFrame::readAmqpField(stream, type);
    case ShortShortInt: {
        qint8 v = 0;
        stream >> v;
        // The three narrow integer types all come back as int, so the width used on the wire is
        // not kept.
        return int(v);
    }
    case ShortInt: {
        qint16 v = 0;
        stream >> v;
        return int(v);
    }
    case LongInt: {
        qint32 v = 0;
        stream >> v;
        return int(v);
    }
    case LongLongInt: {
        qint64 v = 0;
        stream >> v;
        return qlonglong(v);
    }
    case Float: {
        float v = 0;
        // QDataStream uses one precision for both float and double, and it stays set on the
        // stream. Each case therefore sets its own, or a float after a double would take 8 bytes
        // instead of 4.
        stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
        stream >> v;
        return v;
    }
    case Double: {
        double v = 0;
        stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
        stream >> v;
        return v;
    }
    case Decimal: {
        QAMQP::Decimal v;
        stream >> v.scale >> v.value;
        return QVariant::fromValue(v);
    }
    case Array:
        return readArray(stream);
    case Bytes:
        return QAmqpCodec::readSized<quint32>(stream);
    case Invalid:
        break;
    }
    qAmqpDebug() << Q_FUNC_INFO << "unhandled type: " << int(type);
    return QVariant();
}

// Writes the value without its tag; the type must be the one announced to the reader, as it alone
// fixes the number of bytes.
void QAmqpTable::writeFieldValue(QDataStream &stream, QAmqpMetaType::ValueType type, const QVariant &value)
{
    switch (type) {
    case Boolean:
    case ShortString:
    case LongString:
    case Timestamp:
    case Hash:
    case ShortUint:
    case LongUint:
    case LongLongUint:
    case ShortShortUint:
        QAmqpFrame::writeAmqpField(stream, type, value);
        return;
    // The tag is the whole value, so nothing follows it.
    case Void:
        return;
    case ShortShortInt:
        stream << qint8(value.toInt());
        return;
    case ShortInt:
        stream << qint16(value.toInt());
        return;
    case LongInt:
        stream << qint32(value.toLongLong());
        return;
    case LongLongInt:
        stream << qint64(value.toLongLong());
        return;
    case Float:
        stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
        stream << value.toFloat();
        return;
    case Double:
        stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
        stream << value.toDouble();
        return;
    case Decimal: {
        QAMQP::Decimal v;
        if (value.canConvert<QAMQP::Decimal>())
            v = value.value<QAMQP::Decimal>();
        stream << v.scale << v.value;
        return;
    }
    case Array:
        writeArray(stream, value.toList());
        return;
    case Bytes: {
        const QByteArray bytes = value.toByteArray();
        stream << quint32(bytes.size());
        stream.writeRawData(bytes.constData(), bytes.size());
        return;
    }
    case Invalid:
        break;
    }
    qAmqpDebug() << Q_FUNC_INFO << "unhandled type: " << int(type);
}

// The tag is settled before anything is written, which is what lets callers drop an entry on
// false.
bool QAmqpTable::writeFieldValue(QDataStream &stream, const QVariant &value)
{
    ValueType type = Invalid;
    const qint8 tag = valueTypeToOctet(value, &type);
    if (!tag)
        return false;
    stream << tag;
    writeFieldValue(stream, type, value);
    return true;
}

QDataStream &operator<<(QDataStream &stream, const QAmqpTable &table)
{
    QByteArray buffer;
    QDataStream out(&buffer, QIODevice::WriteOnly);
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        // The key goes out only with a value: a bare key would leave the table malformed.
        QByteArray entry;
        // Key and value are built apart because the key comes first, before it is known whether
        // the value has a tag.
        QDataStream entryOut(&entry, QIODevice::WriteOnly);
        QAmqpFrame::writeAmqpField(entryOut, ShortString, it.key());
        if (QAmqpTable::writeFieldValue(entryOut, it.value()))
            out.writeRawData(entry.constData(), entry.size());
    }
    // The entry for key a with value 5 takes 4 bytes: key length, letter, tag and value. The
    // prefix for that table is 4 and does not count itself.
    stream << quint32(buffer.size());
    stream.writeRawData(buffer.constData(), buffer.size());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, QAmqpTable &table)
{
    NestingGuard guard;
    // Cleared first, so a refused table comes back empty rather than with old entries.
    table.clear();
    quint32 length = 0;
    stream >> length;
    QByteArray bytes;
    if (guard.tooDeep() || !QAmqpCodec::readBytes(stream, length, &bytes)) {
        qWarning() << "QAmqpTable: field table longer than its frame or nested too deep; ignored";
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    QDataStream in(bytes);
    while (!in.atEnd()) {
        // Key and tag are read together and checked once, since a failed stream stays failed until
        // its status is reset.
        const QString key = QAmqpFrame::readAmqpField(in, ShortString).toString();
        qint8 tag = 0;
        in >> tag;
        if (!QAmqpCodec::ok(in)) {
            qWarning() << "QAmqpTable: truncated field table entry" << key;
            break;
        }
        const ValueType type = QAmqpTable::valueTypeForOctet(tag);
        if (type == Invalid) {
            // Without the type the value's length is unknown: the rest of this
            // table cannot be read, the frame around it can.
            table.insert(key, QVariant());
            qWarning() << "QAmqpTable: unknown field type" << int(tag) << "for key" << key
                       << "; the rest of the table is skipped";
            break;
        }
        const QVariant value = QAmqpTable::readFieldValue(in, type);
        // The unfinished value is not stored, the entries before it stay, and the outer stream
        // already stands behind this table.
        if (!QAmqpCodec::ok(in)) {
            qWarning() << "QAmqpTable: truncated value for key" << key;
            break;
        }
        // A key that occurs twice keeps its last value.
        table.insert(key, value);
    }
    return stream;
}
