/*
 * Parses, checks, orders, prints and streams a build's version. The text constructor splits the
 * build string into date, time and revision, and stops at the first part that fails, so later
 * fields stay unset. Unset fields are legal: printing leaves them out and ordering puts them
 * first. The type is registered with Qt during static initialisation, so queued calls and variants
 * can carry it by name.
 */
#include "session/packageversion.h"

#include <QDataStream>
#include <QDebug>
#include <QStringList>

#include <limits>

namespace {

const QString dateFormat = QStringLiteral("yyyyMMdd");
const QString timeFormat = QStringLiteral("hhmmss");
const QString separator = QStringLiteral(".");

bool revisionLengthOk(const QString &revision)
{
    return revision.size() >= 7 && revision.size() <= 10;
}

// An unset time sorts first, then by milliseconds since midnight.
int timeKey(const QTime &time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() : -1;
}

qint64 dateKey(const QDate &date)
{
    // The smallest value lies below any Julian day, including the negative ones of dates before
    // the epoch, so an unset date sorts first.
    return date.isValid() ? date.toJulianDay() : std::numeric_limits<qint64>::min();
}

} // namespace

KELMPackageVersion::KELMPackageVersion(const KELMPackageVersion &other)
    : m_major(other.m_major), m_minor(other.m_minor), m_date(other.m_date), m_time(other.m_time),
      m_revision(other.m_revision)
{
    // A default-made version has -1 for both numbers, so copying one logs this warning; assignment
    // makes no such check.
    if (!isWellFormed())
        qWarning() << "Invalid kelm package version:" << toString();
}

KELMPackageVersion::KELMPackageVersion(const Version &version, const QString &build)
    : m_major(version.majorVersion()), m_minor(version.minorVersion())
{
    // "20240305.141530.abc1234" gives three parts. Empty parts are dropped before counting, so a
    // stray leading or doubled dot does no harm, while "20240305.141530" gives two and leaves all
    // three fields unset.
    const QStringList parts = build.split(separator, Qt::SkipEmptyParts);
    if (parts.size() != 3) {
        qWarning() << "Invalid kelm package version:" << toString();
        return;
    }
    const QDate date = QDate::fromString(parts.at(0), dateFormat);
    if (!date.isValid()) {
        qDebug() << "Invalid kelm package version; could not parse date:" << parts.at(0);
        return;
    }
    m_date = date;
    const QTime time = QTime::fromString(parts.at(1), timeFormat);
    if (!time.isValid()) {
        qDebug() << "Invalid kelm package version; could not parse time:" << parts.at(1);
        return;
    }
    m_time = time;
    m_revision = parts.at(2);
    if (!revisionLengthOk(m_revision)) {
        qDebug() << "Invalid kelm package version; could not parse git hash:" << parts.at(2);
        return;
    }
    if (!isWellFormed())
        qWarning() << "Invalid kelm package version:" << toString();
}

bool KELMPackageVersion::isWellFormed() const
{
    // Null and empty differ here: a null revision passes, but an empty one that is not null has
    // size 0 and fails the length check.
    return m_major >= 0 && m_minor >= 0 && (m_time.isNull() || m_time.isValid())
        && (m_revision.isNull() || revisionLengthOk(m_revision));
}

QString KELMPackageVersion::toString(int parts) const
{
    QStringList texts;
    if (parts & Major)
        texts << QString::number(m_major);
    if (parts & Minor)
        texts << QString::number(m_minor);
    // An unset part adds no text and therefore no extra dot: version 2.5 without build data prints
    // as "2.5", not "2.5...".
    if ((parts & Date) && m_date.isValid())
        texts << m_date.toString(dateFormat);
    if ((parts & Time) && m_time.isValid())
        texts << m_time.toString(timeFormat);
    if ((parts & Revision) && !m_revision.isEmpty())
        texts << m_revision;
    return texts.join(separator);
}

bool KELMPackageVersion::operator<(const KELMPackageVersion &other) const
{
    // The first field that differs decides. Two builds that differ only in revision are neither
    // less nor greater than each other.
    if (m_major != other.m_major)
        return m_major < other.m_major;
    if (m_minor != other.m_minor)
        return m_minor < other.m_minor;
    if (dateKey(m_date) != dateKey(other.m_date))
        return dateKey(m_date) < dateKey(other.m_date);
    return timeKey(m_time) < timeKey(other.m_time);
}

int KELMPackageVersion::registerMetaType()
{
    static const int id = [] {
        const int type = qRegisterMetaType<KELMPackageVersion>("KELMPackageVersion");
        qRegisterMetaTypeStreamOperators<KELMPackageVersion>("KELMPackageVersion");
        return type;
    }();
    return id;
}

namespace {

// Known from the start of the process: a data stream may carry a version
// before the login dialog has made one.
const int kRegistered = KELMPackageVersion::registerMetaType();

} // namespace

QDataStream &operator<<(QDataStream &stream, const KELMPackageVersion &version)
{
    // The reading operator must take the fields in this same order.
    return stream << version.m_major << version.m_minor << version.m_date << version.m_time << version.m_revision;
}

QDataStream &operator>>(QDataStream &stream, KELMPackageVersion &version)
{
    // Reading into a local keeps the caller's version unchanged when the stream breaks off
    // halfway; the caller finds the failure in the stream's status.
    KELMPackageVersion read;
    stream >> read.m_major >> read.m_minor >> read.m_date >> read.m_time >> read.m_revision;
    if (stream.status() == QDataStream::Ok)
        version = read;
    return stream;
}
