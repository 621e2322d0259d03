#include "util/binaryreader.h"

#include <QDebug>
#include <QIODevice>

#include <cstring>

namespace Binary {

namespace {

// Large enough that a parser's field reads almost never reach the device, small
// enough that a seek to a distant field does not read much that is not wanted.
constexpr qint64 ReadAhead = 64 * 1024;

} // namespace

Reader::Reader(QIODevice *device, Mode mode)
    : m_mode(mode)
    , m_device(device)
    , m_section(0, device ? device->size() : 0)
    , m_pos(0)
{
}

bool Reader::seekDevice()
{
    if (!m_device)
        return false;
    if (m_device->pos() != m_pos && !m_device->seek(m_pos))
        return false;
    return true;
}

bool Reader::fill(qint64 n)
{
    if (!seekDevice())
        return false;
    const qint64 want = qMax(n, qMin(ReadAhead, m_section.end() - m_pos));
    QByteArray window(int(qMax<qint64>(want, 0)), Qt::Uninitialized);
    const qint64 got = want > 0 ? m_device->read(window.data(), want) : 0;
    window.resize(int(qMax<qint64>(got, 0)));
    m_window = window;
    m_windowData = m_window.constData();
    m_windowStart = m_pos;
    updateFastEnd();
    return true;
}

Result<quint8> Reader::readByteSlow()
{
    if (m_pos < m_section.offset() || m_pos >= m_section.end()) {
        qWarning() << "Reader: at end of section";
        return {};
    }
    if (!fill(1))
        return {};
    if (!inWindow(1)) {
        qWarning() << "Reader: failed to read byte";
        return {};
    }
    return {true, quint8(m_window.constData()[m_pos++ - m_windowStart])};
}

Result<double> Reader::readDouble64()
{
    if (m_mode == LittleEndian) {
        qWarning() << "readDouble64 not implemented for LittleEndian";
        return {};
    }
    const QByteArray bytes = readBytes(8);
    if (bytes.size() < 8)
        return {};
    const quint64 bits = qFromBigEndian<quint64>(bytes.constData());
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return {true, value};
}

QByteArray Reader::readBytes(int n)
{
    if (n < 0 || m_pos + n > m_section.end() || m_pos < m_section.offset()) {
        qWarning() << "Reader::readBytes - not enough bytes in section"
                   << "want" << n << "at" << m_pos << "end" << m_section.end();
        return QByteArray();
    }
    if (n == 0)
        return QByteArray();
    if (!inWindow(n)) {
        if (n <= ReadAhead) {
            if (!fill(n))
                return QByteArray();
        } else {
            // Large reads go straight into the result instead of through the window.
            if (!seekDevice())
                return QByteArray();
            QByteArray bytes(n, Qt::Uninitialized);
            if (m_device->read(bytes.data(), n) != n) {
                qWarning() << "Reader: failed to read" << n << "bytes";
                return QByteArray();
            }
            m_pos += n;
            return bytes;
        }
        if (!inWindow(n)) {
            qWarning() << "Reader: failed to read" << n << "bytes";
            return QByteArray();
        }
    }
    const QByteArray bytes(m_window.constData() + (m_pos - m_windowStart), n);
    m_pos += n;
    return bytes;
}

bool Reader::skipBytes(int n)
{
    const qint64 target = m_pos + n;
    if (target > m_section.end()) {
        qWarning() << "Reader::skipBytes - not enough bytes in section"
                   << "want" << n << "at" << m_pos << "end" << m_section.end();
        return false;
    }
    if (target < m_section.offset()) {
        qWarning() << "Reader::skipBytes - step before start of section"
                   << "want" << n << "at" << m_pos << "start" << m_section.offset();
        return false;
    }
    m_pos = target;
    return true;
}

bool Reader::seek(qint64 offset)
{
    if (offset < 0) {
        qWarning() << "attempt to seek outside section (less than zero)";
        return false;
    }
    if (offset > m_section.length()) {
        qWarning() << "attempt to seek outside section (off the end)";
        return false;
    }
    m_pos = m_section.offset() + offset;
    return true;
}

bool Reader::matchBytes(const QByteArray &pattern)
{
    const qint64 length = pattern.size();
    if (length == 0)
        return true;
    const char first = pattern.at(0);
    while (true) {
        const qint64 left = m_section.end() - m_pos;
        if (left < length) {
            // Too few bytes remain for a match: the search ends at the section end.
            if (left > 0)
                m_pos = m_section.end();
            return false;
        }
        if (!inWindow(length)) {
            if (!fill(length))
                return false;
            if (!inWindow(length)) {
                qWarning() << "Reader: failed to read byte";
                return false;
            }
        }
        const char *base = m_window.constData() + (m_pos - m_windowStart);
        const qint64 available = qMin(left, m_windowStart + m_window.size() - m_pos);
        const char *last = base + available - length; // last start that fits
        for (const char *p = base; p <= last;) {
            p = static_cast<const char *>(std::memchr(p, first, size_t(last - p + 1)));
            if (!p)
                break;
            if (std::memcmp(p, pattern.constData(), size_t(length)) == 0) {
                m_pos += (p - base) + length;
                return true;
            }
            ++p;
        }
        // The last length - 1 bytes may start a match that the next window completes.
        m_pos += available - length + 1;
    }
}

bool Reader::expand(qint64 n)
{
    // A reader without a device has nothing to grow into (its null section
    // would otherwise pass the size test). A negative count would shrink the
    // section below the position, where atEnd() is never reached; the size test
    // is written so that no count overflows it.
    if (n < 0 || !m_device || m_section.isNull() || n > m_device->size() - m_section.end()) {
        qDebug() << "Binary::Reader::can't expand by" << n << " - insufficient data";
        return false;
    }
    m_section = Section(m_section.offset(), m_section.length() + n);
    updateFastEnd();
    return true;
}

Reader Reader::createSubReader(qint64 start, qint64 length) const
{
    if (length < 0)
        length = 0;
    const qint64 parentStart = m_section.offset();
    const qint64 parentEnd = m_section.end();
    if (start < parentStart) {
        qWarning() << "Binary::Reader::createSubReader: start is before parent start" << start << parentStart;
        start = parentStart;
    }
    if (start > parentEnd) {
        qWarning() << "Binary::Reader::createSubReader: start is after parent end" << start << parentEnd;
        start = parentEnd;
    }
    // A length from a file may reach the 64-bit limit, so the end is summed with a check.
    qint64 end = 0;
    const bool endOverflows = __builtin_add_overflow(start, length, &end);
    if (endOverflows || end > parentEnd) {
        QDebug warning = qWarning().noquote();
        warning << "Binary::Reader::createSubReader: end is after parent end";
        if (endOverflows)
            warning << QStringLiteral("%1 + %2").arg(start).arg(length);
        else
            warning << end;
        warning << parentEnd;
        length = parentEnd - start;
    }
    Reader sub(*this);
    sub.m_section = Section(start, length);
    sub.m_pos = start;
    sub.updateFastEnd();
    return sub;
}

} // namespace Binary
