#pragma once

#include "support/testsupport.h"

#include <QByteArray>
#include <QDebug>
#include <QStringList>

//! Runs a Python script (the independent reader or writer of a format) with
//! arguments; its standard output comes back.
inline bool runPythonOracle(const QString &script, const QStringList &arguments, QByteArray *out)
{
    QByteArray err;
    const int code = TestSupport::runProgram(TestSupport::python(), QStringList{"-c", script} + arguments, out, &err);
    if (code != 0)
        qWarning() << "python3 failed:" << code << err;
    return code == 0;
}
