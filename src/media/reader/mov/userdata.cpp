/*
 * Collects the strings of a user data payload into a map keyed by atom type. read() walks the
 * atoms and asks readText() for one string after another until a payload yields a text or ends. A
 * null text means that a string could not be decoded, while an empty one is a valid result;
 * nonNull() keeps the two apart.
 */
#include "media/reader/mov/userdata.h"

#include "media/reader/mov/parser.h"

#include <QDebug>
#include <QTextCodec>

namespace Mov {

namespace {

//! Decoded text is never null: an empty string is a text all the same.
QString nonNull(const QString &text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace

void UserData::read(Binary::Reader &reader)
{
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        if ((atom.type().code() >> 24) != 0xA9)
            continue;
        Binary::Reader payload = parser.readerFor(atom);
        QString text;
        // The first string that decodes wins. The loop ends because readText() either consumes the
        // 4-byte header or moves the reader to the end.
        while (text.isNull() && !payload.atEnd())
            text = readText(payload);
        while (text.endsWith(QChar(0)))
            text.chop(1);
        // A later atom of the same type replaces the earlier text.
        if (!text.isNull())
            m_texts.insert(atom.type(), text);
    }
}

QString UserData::readText(Binary::Reader &reader)
{
    const Binary::Result<quint16> size = reader.readUInt16();
    const Binary::Result<quint16> language = reader.readUInt16();
    if (!size.ok || !language.ok) {
        qWarning() << "Mov::UserData: bad string header";
        reader.seek(reader.size());
        return QString();
    }
    // A size of 9 with 9 bytes left means nine bytes of text; 13 with 9 left gives 13 - 4 = 9 as
    // well. Zero is refused, and so is 0x8000 or more, negative as qint16.
    const qint64 left = reader.bytesLeft();
    // The size counts the text alone, or the text and its 4-byte header.
    const qint64 length = qint16(size.value) <= 0 ? -1 : (size.value == left ? left : qint64(size.value) - 4);
    if (length < 0) {
        qWarning() << "Mov::UserData: bad string size";
        reader.seek(reader.size());
        return QString();
    }
    const QByteArray bytes = reader.readBytes(int(length));
    if (bytes.size() != length) {
        qWarning() << "Mov::UserData: could not read string";
        reader.seek(reader.size());
        return QString();
    }
    // A packed code holds three 5-bit letters counted from 1, the first in the highest bits, so it
    // is at least 1 << 10 = 0x400.
    if (language.value >= 0x400) {
        // A packed ISO 639-2/T language: UTF-16 after a byte-order mark, else UTF-8.
        if (bytes.startsWith("\xFE\xFF")) {
            QTextCodec *codec = QTextCodec::codecForName("UTF-16BE");
            return nonNull(codec ? codec->toUnicode(bytes.mid(2)) : QString());
        }
        return nonNull(QString::fromUtf8(bytes));
    }
    if (language.value == 0) {
        QTextCodec *codec = QTextCodec::codecForName("Apple Roman");
        if (!codec) {
            qWarning() << "Mov::UserData: can't handle language code Apple Roman - no codec" << bytes;
            return QString();
        }
        return nonNull(codec->toUnicode(bytes));
    }
    qWarning() << "Mov::UserData: don't handle language code" << language.value << "only mac roman, data:" << bytes;
    return QString();
}

} // namespace Mov
