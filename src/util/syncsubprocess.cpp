/*
 * Wraps one QProcess: run() starts the program and blocks through two waits, standardOutput()
 * collects what it wrote, and the destructor ends it if it still runs. Failures are logged and
 * reported as false.
 */
#include "util/syncsubprocess.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QProcess>

Q_LOGGING_CATEGORY(lcSubprocess, "util.subprocess")

namespace {

// valueToKey() gives null for a value without a name, which must not reach the log stream as a C
// string.
template<typename Enum>
const char *enumName(Enum value)
{
    const char *key = QMetaEnum::fromType<Enum>().valueToKey(value);
    return key ? key : "unknown";
}

// Once killed, a program is gone within moments; this only bounds a wait that
// should never be long.
constexpr int killWaitMs = 5000;

} // namespace

SyncSubprocess::SyncSubprocess(const QString &program, const QStringList &arguments)
    : m_program(program)
    , m_arguments(arguments)
    , m_process(std::make_unique<QProcess>())
{
    // Only a warning, since a valid program path may contain spaces.
    if (program.contains(QLatin1Char(' '))) {
        qCWarning(lcSubprocess)
            << "SycnSubprocess: looks like supplied command has arguments. These should be passed separately"
            << program;
    }
}

SyncSubprocess::~SyncSubprocess()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(killWaitMs);
    }
}

// Each wait gets the full time: run(3000) can block for about 6 seconds. After a time-out the
// program is left running until the destructor.
bool SyncSubprocess::run(int timeoutMs)
{
    m_process->start(m_program, m_arguments, QIODevice::ReadWrite);
    if (!m_process->waitForStarted(timeoutMs)) {
        qCWarning(lcSubprocess) << "subprocess failed to start:" << m_program << m_arguments
                                << enumName(m_process->error());
        return false;
    }
    if (!m_process->waitForFinished(timeoutMs)) {
        qCWarning(lcSubprocess) << "subprocess failed to finish:" << m_program << m_arguments
                                << enumName(m_process->error());
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0)
        return true;

    const QString errors = QString::fromLocal8Bit(m_process->readAllStandardError());
    qCWarning(lcSubprocess) << "subprocess exited with error:" << m_program << m_arguments << "exit status"
                            << enumName(m_process->exitStatus()) << "exit code" << m_process->exitCode();
    qCWarning(lcSubprocess).noquote() << "subprocess stderr" << errors;
    return false;
}

QByteArray SyncSubprocess::standardOutput() const
{
    // Reading drains the process buffer, so the pieces are gathered in m_output and a second call
    // still returns everything.
    m_output += m_process->readAllStandardOutput();
    return m_output;
}
