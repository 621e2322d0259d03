#include "util/textlinereader.h"

#include <QDebug>
#include <QIODevice>
#include <QTextCodec>

namespace {

constexpr int textBlockSize = 64 * 1024;
const QByteArray utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

TextLineReader::TextLineReader(QIODevice *device, Encoding encoding) : m_device(device), m_encoding(encoding) {}

bool TextLineReader::fill()
{
    if (m_atEnd)
        return false;
    if (m_position > 0) {
        m_bytes.remove(0, m_position);
        m_position = 0;
    }
    if (!m_device) {
        m_atEnd = true;
        return false;
    }
    const int kept = m_bytes.size();
    m_bytes.resize(kept + textBlockSize);
    const qint64 read = m_device->read(m_bytes.data() + kept, textBlockSize);
    m_bytes.resize(kept + int(qMax<qint64>(read, 0)));
    if (read <= 0) {
        m_failed = read < 0;
        m_atEnd = true;
        return false;
    }
    return true;
}

void TextLineReader::chooseEncoding()
{
    m_started = true;
    if (m_encoding != Utf8OrMarkedUtf16)
        return;
    while (m_bytes.size() - m_position < 2 && fill()) {
    }
    const QByteArray mark = m_bytes.mid(m_position, 2);
    if (mark != "\xFE\xFF" && mark != "\xFF\xFE")
        return;
    m_unit = 2;
    m_bigEndian = mark == "\xFE\xFF";
    m_utf16 = QTextCodec::codecForName(m_bigEndian ? "UTF-16BE" : "UTF-16LE");
    m_position += 2;
}

ushort TextLineReader::unitAt(int position) const
{
    const uchar first = uchar(m_bytes.at(position));
    if (m_unit == 1)
        return first;
    const uchar second = uchar(m_bytes.at(position + 1));
    return m_bigEndian ? ushort(first << 8 | second) : ushort(second << 8 | first);
}

int TextLineReader::lineEndAt(int from) const
{
    for (int i = from; i + m_unit <= m_bytes.size(); i += m_unit) {
        const ushort unit = unitAt(i);
        // UTF-8 text ends at a NUL byte, as Qt's decoding of a byte array ends there.
        if (unit == '\n' || unit == '\r' || (unit == 0 && m_unit == 1))
            return i;
    }
    return -1;
}

QString TextLineReader::decode(int from, int size) const
{
    const QByteArray bytes = QByteArray::fromRawData(m_bytes.constData() + from, size);
    // Decoding drops one byte-order mark at the start of what it is given: a
    // later line is given one more, so that its own is kept, as in the whole text.
    if (m_unit == 1) {
        if (m_lineNumber > 0 && bytes.startsWith(utf8Mark))
            return QString::fromUtf8(utf8Mark + bytes);
        return QString::fromUtf8(bytes);
    }
    const QByteArray mark = m_bigEndian ? QByteArrayLiteral("\xFE\xFF") : QByteArrayLiteral("\xFF\xFE");
    if (m_lineNumber > 0 && bytes.startsWith(mark))
        return m_utf16->toUnicode(mark + bytes);
    return m_utf16->toUnicode(bytes);
}

bool TextLineReader::readLine(QString *line, QString *lineEnd)
{
    if (!m_started)
        chooseEncoding();
    if (m_endedAtNul)
        return false;
    // Counted from m_position, which a refill moves to 0.
    int scanned = 0;
    for (;;) {
        const int end = lineEndAt(m_position + scanned);
        if (end < 0) {
            scanned = m_bytes.size() - m_position;
            scanned -= scanned % m_unit;
            if (fill())
                continue;
            // A last line without a line end, unless it decodes to nothing (a
            // byte-order mark alone, a lone odd byte of UTF-16) or the device
            // failed, which leaves the line unfinished.
            const QString last = m_failed || m_bytes.size() - m_position < m_unit
                                     ? QString()
                                     : decode(m_position, m_bytes.size() - m_position);
            m_position = m_bytes.size();
            if (last.isEmpty())
                return false;
            *line = last;
            if (lineEnd)
                lineEnd->clear();
            ++m_lineNumber;
            return true;
        }
        const int length = end - m_position;
        if (unitAt(end) == 0) {
            qWarning() << "TextLineReader: the text ends at a NUL byte on line" << m_lineNumber + 1
                       << "- what follows it is not read";
            const QString last = length > 0 ? decode(m_position, length) : QString();
            m_position = m_bytes.size();
            m_atEnd = true;
            m_endedAtNul = true;
            if (length == 0)
                return false;
            *line = last;
            if (lineEnd)
                lineEnd->clear();
            ++m_lineNumber;
            return true;
        }
        const bool carriageReturn = unitAt(end) == '\r';
        // Whether a "\r" ends the line alone or with a "\n" may be in the next block.
        if (carriageReturn && end + 2 * m_unit > m_bytes.size() && fill()) {
            scanned = length;
            continue;
        }
        const int at = m_position + length;
        const bool pair = carriageReturn && at + 2 * m_unit <= m_bytes.size() && unitAt(at + m_unit) == '\n';
        *line = decode(m_position, length);
        if (lineEnd)
            *lineEnd = pair ? QStringLiteral("\r\n") : carriageReturn ? QStringLiteral("\r") : QStringLiteral("\n");
        m_position = at + (pair ? 2 : 1) * m_unit;
        ++m_lineNumber;
        return true;
    }
}
