#pragma once

#include <QString>

namespace TestSupport {

//! Runs a program with an argument list and returns its exit code (-1 when it
//! could not start or did not finish within timeoutMs); stdout and stderr are
//! returned through the optional pointers.
int runProgram(const QString &program, const QStringList &arguments, QByteArray *out = nullptr,
               QByteArray *err = nullptr, int timeoutMs = 60000);

//! True when the program is on PATH.
bool haveProgram(const QString &program);

} // namespace TestSupport
