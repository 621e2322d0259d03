/*
 * Implements a dotted version number of two to four parts: parsing, printing, comparing, streaming
 * and registration with Qt's meta-type system. A negative field means that the part is absent, and
 * the comparisons, numParts and toString build on that convention. Registration runs during static
 * initialisation, so variants and streams can handle the type by name.
 */
#include "util/version.h"

#include <QDataStream>
#include <QDebug>

#include "util/buildinfo.h"

namespace {

// Registered before the entry point runs, so versions travel in queued signals and variants.
const int versionTypeId = Version::registerMetaType();

int orZero(int field)
{
    return field < 0 ? 0 : field;
}

} // namespace

Version::Version(int majorVersion, int minorVersion, int revision, int subRevision)
    : m_major(majorVersion), m_minor(minorVersion), m_revision(revision), m_subRevision(subRevision)
{
    if (majorVersion < 0)
        qWarning() << "Invalid version:" << toString();
}

// Counts up to the first absent part, so any field after a gap is ignored.
int Version::numParts() const
{
    if (m_major < 0)
        return 0;
    if (m_minor < 0)
        return 1;
    if (m_revision < 0)
        return 2;
    if (m_subRevision < 0)
        return 3;
    return 4;
}

// Absent revisions are left out even when their flag is set: 1.2 with all flags prints "1.2", not
// "1.2.-1.-1".
QString Version::toString(int fields) const
{
    QStringList parts;
    if (fields & Major)
        parts << QString::number(m_major);
    if (fields & Minor)
        parts << QString::number(m_minor);
    if ((fields & Revision) && m_revision >= 0)
        parts << QString::number(m_revision);
    if ((fields & SubRevision) && m_subRevision >= 0)
        parts << QString::number(m_subRevision);
    return parts.join(QLatin1Char('.'));
}

Version Version::fromString(const QString &text)
{
    if (text.isEmpty())
        return Version();
    // Empty parts are dropped, so "1..2" reads as 1.2. A lone "5" is rejected, and parts after the
    // fourth are ignored.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() < 2) {
        qDebug() << "Version::fromString; could not parse string:" << text;
        return Version();
    }
    static const char *const messages[] = {
        "Version::fromString; could not parse major:", "Version::fromString; could not parse minor:",
        "Version::fromString; could not parse revision:", "Version::fromString; could not parse sub-revision:"};
    // Parts that the text lacks stay at -1: "1.2" gives {1, 2, -1, -1}.
    int fields[4] = {-1, -1, -1, -1};
    for (int i = 0; i < std::min(4, int(parts.size())); ++i) {
        bool ok = false;
        fields[i] = parts.at(i).toInt(&ok, 10);
        if (!ok) {
            qDebug() << messages[i] << parts.at(i);
            return Version();
        }
    }
    Version version;
    version.m_major = fields[0];
    version.m_minor = fields[1];
    version.m_revision = fields[2];
    version.m_subRevision = fields[3];
    return version;
}

// An absent sub-revision equals zero, so 1.2.3 == 1.2.3.0. An absent revision gets no such
// treatment: 1.2 and 1.2.0 differ.
bool Version::operator==(const Version &other) const
{
    return m_major == other.m_major && m_minor == other.m_minor && m_revision == other.m_revision &&
           orZero(m_subRevision) == orZero(other.m_subRevision);
}

// The first differing field decides, so 1.10.0 > 1.9.5. The sub-revision is normalised as in
// operator==, which keeps equal versions from also ranking as greater; an absent revision sorts
// below 0.
bool Version::operator>(const Version &other) const
{
    const int left[] = {m_major, m_minor, m_revision, orZero(m_subRevision)};
    const int right[] = {other.m_major, other.m_minor, other.m_revision, orZero(other.m_subRevision)};
    for (int i = 0; i < 4; ++i) {
        if (left[i] != right[i])
            return left[i] > right[i];
    }
    return false;
}

// Compares only the fields whose flags are set: 1.2.3 matches 1.2.9 under Major | Minor, and with
// no flags everything matches.
bool Version::matches(const Version &other, int fields) const
{
    return (!(fields & Major) || m_major == other.m_major) && (!(fields & Minor) || m_minor == other.m_minor) &&
           (!(fields & Revision) || m_revision == other.m_revision) &&
           (!(fields & SubRevision) || m_subRevision == other.m_subRevision);
}

const Version &Version::current()
{
    // Parsed on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const Version version = Version::fromString(BuildInfo::programVersionText());
    return version;
}

int Version::registerMetaType()
{
    // The local static makes repeated calls register once and return the same id, whichever caller
    // comes first during static initialisation.
    static const int id = [] {
        const int type = qRegisterMetaType<Version>("Version");
        // QMetaType::load and save work for a Version inside a variant only with these operators
        // registered.
        qRegisterMetaTypeStreamOperators<Version>("Version");
        return type;
    }();
    return id;
}

// The field order is the stream format and must stay the same as in operator>>.
QDataStream &operator<<(QDataStream &stream, const Version &version)
{
    return stream << version.m_major << version.m_minor << version.m_revision << version.m_subRevision;
}

QDataStream &operator>>(QDataStream &stream, Version &version)
{
    return stream >> version.m_major >> version.m_minor >> version.m_revision >> version.m_subRevision;
}

QDebug operator<<(QDebug debug, const Version &version)
{
    // Restores the caller's quoting and spacing settings, which noquote() would otherwise leave
    // changed.
    QDebugStateSaver saver(debug);
    debug.noquote() << version.toString();
    return debug;
}
