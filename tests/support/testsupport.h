#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace TestSupport {

//! Runs a program with an argument list and returns its exit code (-1 when it
//! could not start or did not finish within timeoutMs); stdout and stderr are
//! returned through the optional pointers.
int runProgram(const QString &program, const QStringList &arguments, QByteArray *out = nullptr,
               QByteArray *err = nullptr, int timeoutMs = 60000);

//! The system's Python interpreter, which has the distribution's modules; the
//! first python3 on PATH may be another one (or a slow wrapper around one).
QString python();

//! Qt's qCompress form of \a size zero bytes behind the length \a declared
//! (which may lie): a zlib bomb made by Python's zlib. Empty when Python fails.
QByteArray packedZeros(quint32 declared, qint64 size);

//! True when the program is on PATH.
bool haveProgram(const QString &program);

//! Why a test cannot run for want of programs (those of the list not found on
//! PATH, nor in \a folders), or an empty text when all are there.
QString missingPrograms(const QStringList &programs, const QStringList &folders = {});

//! The program and first arguments that start this test again in a child
//! process (a folder's tests share one program, which takes the test's name
//! first); the test's own arguments follow them.
QStringList selfCommand();
//! Called by a folder's test program with the test it runs.
void setProgramTest(const char *name);

} // namespace TestSupport

//! Fails the test when a program it needs is missing. The test command installs
//! every program a test needs (scripts/install-deps.sh), so a missing one means
//! a broken installation, never a test to skip.
#define KELM_REQUIRE_PROGRAMS(...)                                                                                     \
    do {                                                                                                               \
        const QString kelmMissing = TestSupport::missingPrograms(__VA_ARGS__);                                         \
        QVERIFY2(kelmMissing.isEmpty(), qPrintable(kelmMissing));                                                      \
    } while (false)
