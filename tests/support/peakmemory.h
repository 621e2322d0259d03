#pragma once

#include <QByteArray>
#include <QFile>

#include <malloc.h>

namespace TestSupport {

//! The process's resident memory (Linux: /proc/self/status), for a test that a
//! piece of work needs little more memory than what it keeps: restart() before
//! the work, then peak() and resident() after it.
class PeakMemory
{
public:
    //! Hands freed heap back to the system and starts a new peak (through
    //! /proc/self/clear_refs); the resident memory now, in bytes.
    static qint64 restart()
    {
        malloc_trim(0);
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly))
            refs.write("5");
        return resident();
    }
    //! The most memory resident since restart(), in bytes.
    static qint64 peak() { return field("VmHWM:"); }
    static qint64 resident() { return field("VmRSS:"); }

private:
    static qint64 field(const char *name)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return -1;
    }
};

} // namespace TestSupport
