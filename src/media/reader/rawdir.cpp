/*
 * Maps eight-digit file names to frame numbers and reads single frames into packets. The
 * constructor scans the names once for the frame count, while packet() opens the file anew on each
 * call and does not consult that count.
 */
#include "media/reader/rawdir.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

#include <limits>

namespace Media {

RawDir::RawDir(const QDir &dir)
    : m_dir(dir)
{
    // Eight digits reach at most 99999999, so the conversion to int cannot overflow.
    static const QRegularExpression frameName(QStringLiteral("^[0-9]{8}$"));
    int smallest = std::numeric_limits<qint32>::max();
    int largest = 0;
    int count = 0;
    for (const QString &name : m_dir.entryList(QDir::Files, QDir::NoSort)) {
        if (!frameName.match(name).hasMatch()) {
            qWarning() << "RawDir: ignoring extra file" << name;
            continue;
        }
        const int n = name.toInt();
        smallest = qMin(smallest, n);
        largest = qMax(largest, n);
        ++count;
    }
    // The names are distinct and of fixed width, so smallest 0 and largest count - 1 prove there
    // is no gap. Files 0, 1 and 3 give count 3 and largest 3, not 2. An empty folder fails through
    // the untouched start value of `smallest`.
    if (smallest != 0 || largest != count - 1) {
        qWarning() << "RawDir: missing frames";
        m_frameCount = 0;
    } else {
        m_frameCount = count;
    }
}

RawDir::~RawDir() = default;

QString RawDir::pathOf(int frame) const
{
    return m_dir.absoluteFilePath(QStringLiteral("%1").arg(frame, 8, 10, QLatin1Char('0')));
}

std::unique_ptr<OwnedPacket> RawDir::packet(int frame) const
{
    if (frame < 0 || frame > 99999999)
        return nullptr;
    const QString path = pathOf(frame);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "RawDir: couldn't open" << QFileInfo(path).fileName();
        return nullptr;
    }
    const qint64 size = file.size();
    // The padding is subtracted so that size plus padding still fits a 32-bit int.
    if (size < 0 || size > std::numeric_limits<qint32>::max() - OwnedPacket::Padding) {
        qWarning() << "RawDir: failed to read" << QFileInfo(path).fileName();
        return nullptr;
    }
    auto packet = std::make_unique<OwnedPacket>(int(size));
    // An empty file yields an empty packet, not null.
    if (size > 0) {
        uchar *bytes = packet->data().data();
        if (!bytes || file.read(reinterpret_cast<char *>(bytes), size) != size) {
            qWarning() << "RawDir: failed to read" << QFileInfo(path).fileName();
            return nullptr;
        }
    }
    return packet;
}

} // namespace Media
