/*
 * Helpers for tests that need other programs: running one to its end, finding which are missing,
 * and building the command that starts the test again. packedZeros() builds on runProgram() and
 * python(), and selfCommand() uses the name that setProgramTest() stored.
 */
#include "support/testsupport.h"

#include "support/guiwatchdog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace TestSupport {

int runProgram(const QString &program, const QStringList &arguments, QByteArray *out, QByteArray *err,
               int timeoutMs)
{
    // The caller waits for a program of its own, not the product for a server.
    GuiWatchdog::Pause ownWait;
    QProcess process;
    process.start(program, arguments);
    // The start and the run each get the full timeout, so a call can take nearly twice timeoutMs.
    if (!process.waitForStarted(timeoutMs))
        return -1;
    // Ends the child's standard input, so a program that reads it sees the end instead of waiting
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed child to end before the QProcess is destroyed.
        process.waitForFinished();
        return -1;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    // A crash has no exit code of its own and is reported as -1, like a failed start.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString python()
{
    static const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo(system).isExecutable() ? system : QStringLiteral("python3");
}

QByteArray packedZeros(quint32 declared, qint64 size)
{
    // The length goes in front as four big-endian bytes, as qUncompress expects: 16 becomes 00 00
    // 00 10. It is independent of the size really packed.
    const QString script = QStringLiteral("import struct, sys, zlib\n"
                                          "sys.stdout.buffer.write(struct.pack('>I', %1) + zlib.compress(bytes(%2), 9))\n")
                               .arg(declared)
                               .arg(size);
    QByteArray out;
    if (runProgram(python(), {QStringLiteral("-c"), script}, &out) != 0)
        return QByteArray();
    return out;
}

bool haveProgram(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString missingPrograms(const QStringList &programs, const QStringList &folders)
{
    QStringList missing;
    for (const QString &program : programs) {
        // An empty folder list must be skipped here, because findExecutable() would then search
        // PATH again.
        if (QStandardPaths::findExecutable(program).isEmpty()
            && (folders.isEmpty() || QStandardPaths::findExecutable(program, folders).isEmpty()))
            missing << program;
    }
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("missing program(s) %1: scripts/install-deps.sh installs them").arg(missing.join(QStringLiteral(", ")));
}

namespace {
const char *g_programTest = nullptr;
}

void setProgramTest(const char *name)
{
    // Only the pointer is kept, so the name must outlive every later selfCommand() call.
    g_programTest = name;
}

QStringList selfCommand()
{
    QStringList command{QCoreApplication::applicationFilePath()};
    if (g_programTest)
        command << QString::fromLatin1(g_programTest);
    return command;
}

} // namespace TestSupport
