#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

//! Runs a program to completion on the calling thread. The program and its
//! arguments are passed to the system as a list, never through a shell.
class SyncSubprocess
{
public:
    SyncSubprocess(const QString &program, const QStringList &arguments);
    virtual ~SyncSubprocess();
    SyncSubprocess(const SyncSubprocess &) = delete;
    SyncSubprocess &operator=(const SyncSubprocess &) = delete;

    //! Starts the program and waits up to timeoutMs for it to start and again
    //! for it to finish; true only for a normal exit with code 0. A program
    //! still running is ended when this object is destroyed.
    bool run(int timeoutMs);
    //! All the program wrote to its standard output, also after a failed run.
    QByteArray standardOutput() const;

private:
    QString m_program;
    QStringList m_arguments;
    std::unique_ptr<QProcess> m_process;
    mutable QByteArray m_output;
};
