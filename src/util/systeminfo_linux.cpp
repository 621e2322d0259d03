/*
 * Supplies the Linux side of SystemInfo from sysconf(), QSysInfo and files under /proc, with 0 for
 * a number the system does not give.
 */
#include "util/systeminfo.h"

#include <QFile>
#include <QSet>
#include <QSysInfo>

#include <unistd.h>

namespace {

//! A "<Key>: <n> kB" line of /proc/meminfo in bytes; 0 when it is missing.
quint64 memInfoBytes(const QByteArray &key)
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Read in one go, because files under /proc report size 0 and cannot be read by their size.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith(key + ':'))
            continue;
        // "SwapTotal:  2097148 kB" becomes "2097148" and "kB", thus 2147479552 bytes. value()
        // yields an empty item for a missing part, so a bare key gives 0.
        const QList<QByteArray> parts = line.mid(key.size() + 1).simplified().split(' ');
        return parts.value(0).toULongLong() * (parts.value(1) == "kB" ? 1024 : 1);
    }
    return 0;
}

} // namespace

QString SystemInfo::osName() const
{
    static const QString name = [] {
        const QString pretty = QSysInfo::prettyProductName();
        return pretty.isEmpty() ? QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion() : pretty;
    }();
    return name;
}

// Gives for example "Debian GNU/Linux 12 (bookworm); Linux; x86_64".
QString SystemInfo::platform() const
{
    return QStringLiteral("%1; %2").arg(osName(), QStringLiteral("Linux; ") + QSysInfo::currentCpuArchitecture());
}

quint64 SystemInfo::totalMemory() const
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf() returns -1 on failure. Widening before multiplying avoids overflow where long has
    // 32 bits.
    return pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 0;
}

quint64 SystemInfo::totalSwap() const
{
    return memInfoBytes("SwapTotal");
}

quint8 SystemInfo::cpuCount() const
{
    // Keeps the low 8 bits: 300 processors give 44.
    return quint8(logicalCpuCount());
}

int SystemInfo::logicalCpuCount() const
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 0;
}

int SystemInfo::cpuPackages() const
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Each logical processor repeats its package's id, so the set counts distinct ones: 16 entries
    // with ids 0 and 1 give 2.
    QSet<QByteArray> packages;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("physical id"))
            packages.insert(line.mid(line.indexOf(':') + 1).trimmed());
    }
    return packages.size();
}

namespace Util {

// Linux has no registry, so every lookup finds nothing.
QString registryString(void *, const QString &, const QString &)
{
    return QString();
}

} // namespace Util
