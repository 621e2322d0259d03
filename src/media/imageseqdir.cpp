/*
 * Decides whether a folder holds one run of consecutively numbered image files. Both constructors
 * lead to scan(), the one without a type only after it has found an image type among the numbered
 * names. scan() sets the file list, count and type together as its last step, so a folder turned
 * down by an earlier test keeps an empty list and isSequence() is false.
 */
#include "media/imageseqdir.h"

#include <QDebug>

namespace Media {

namespace {

constexpr int MinimumFrames = 5;
constexpr int QuickLook = 9;

QStringList plainFiles(const QDir &dir, const QStringList &filters = {})
{
    return dir.entryList(filters, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// Integer division rounds the nine-tenths limit down: of 11 files 99 / 10 = 9 must match, so two
// strays pass.
bool mostlyOneFormat(int candidates, int all)
{
    if (candidates < (9 * all) / 10) {
        qDebug() << " - only" << candidates << "of" << all << "were the same format - not an image sequence folder";
        return false;
    }
    return true;
}

} // namespace

ImageSeqDir::ImageSeqDir(const Util::FileType &type, const QDir &dir) : m_dir(dir)
{
    scan(type);
}

ImageSeqDir::ImageSeqDir(const QDir &dir) : m_dir(dir)
{
    const QStringList numbered = plainFiles(m_dir, {QStringLiteral("*[0-9]*.*")});
    if (numbered.size() < MinimumFrames)
        return;
    if (!mostlyOneFormat(numbered.size(), plainFiles(m_dir).size()))
        return;
    // The loop below reads the first nine names, so a shorter list stops here.
    if (numbered.size() < QuickLook)
        return;
    for (int i = 0; i < QuickLook; ++i) {
        const Util::FileType type = Util::FileType::fromFileName(numbered.at(i));
        if (type.isImage()) {
            scan(type);
            return;
        }
    }
}

ImageSeqDir::~ImageSeqDir() = default;

// Reads the ASCII digits directly before the suffix: "shot2_0099.dpx" with "dpx" gives 99. A name
// without digits there gives 0, a number too large for 64 bits -1.
qint64 ImageSeqDir::frameNumber(const QString &name, const QString &suffix)
{
    const QString tail = QLatin1Char('.') + suffix;
    if (!name.endsWith(tail, Qt::CaseInsensitive))
        return -1;
    const int end = name.size() - tail.size();
    int start = end;
    while (start > 0 && name.at(start - 1).isDigit() && name.at(start - 1).unicode() < 128)
        --start;
    if (start == end)
        return 0;
    bool ok = false;
    const qint64 n = name.midRef(start, end - start).toLongLong(&ok);
    return ok ? n : -1;
}

void ImageSeqDir::scan(const Util::FileType &type)
{
    qDebug() << "ImageSeqDir:" << m_dir.absolutePath() << type.name();
    QStringList candidates;
    QString suffix;
    for (const QString &s : type.suffixes()) {
        candidates = plainFiles(m_dir, {QStringLiteral("*.%1").arg(s)});
        if (!candidates.isEmpty()) {
            suffix = s;
            break;
        }
    }
    if (candidates.size() < MinimumFrames) {
        qDebug() << " - only" << candidates.size() << "files.  too short to be an image sequence";
        return;
    }
    if (!mostlyOneFormat(candidates.size(), plainFiles(m_dir).size()))
        return;
    // Sorting is by text, so numbers of different lengths need leading zeros: f8 to f12 sort as
    // f10, f11, f12, f8, f9 and fail at 12 to 8.
    std::sort(candidates.begin(), candidates.end());
    qint64 previous = -1;
    for (int i = 0; i < candidates.size(); ++i) {
        const qint64 n = frameNumber(candidates.at(i), suffix);
        if (n < 0) {
            qDebug() << " - unexpected file" << candidates.at(i);
            return;
        }
        // The first frame may carry any number; after it, a gap or a repeated number ends the
        // scan.
        if (i > 0 && n != previous + 1) {
            qDebug() << " - break in image sequence.  went from" << previous << "to" << n;
            return;
        }
        previous = n;
    }
    m_files = candidates;
    m_count = candidates.size();
    m_type = type;
}

QString ImageSeqDir::at(int index) const
{
    if (index < 0 || index >= m_files.size()) {
        qWarning() << "ImageSeqDir:: index out of range" << index;
        return QString();
    }
    return m_dir.absoluteFilePath(m_files.at(index));
}

} // namespace Media
