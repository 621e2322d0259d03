/*
 * Checks XML with outside programs: one function pipes a document to xmllint and returns its
 * complaints, the other saves it to a file for xmllint and then a Python script, whose JSON it
 * returns. They share no state, and each blocks while its child processes run.
 */
#include "xmlreadback.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QUuid>

namespace TestSupport {

QByteArray xmllintErrors(const QByteArray &document)
{
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")});
    if (!lint.waitForStarted(60000))
        return "xmllint: " + lint.errorString().toUtf8();
    lint.write(document);
    // xmllint reads standard input to its end, so without this it would wait for more until the
    // time-out.
    lint.closeWriteChannel();
    if (!lint.waitForFinished(60000) || lint.exitStatus() != QProcess::NormalExit)
        return "xmllint: " + lint.errorString().toUtf8();
    const QByteArray errors = lint.readAllStandardError();
    // The exit code decides: messages beside code 0 are dropped, and a silent failure still gives
    // text, since empty means well-formed.
    if (lint.exitCode() != 0)
        return errors.isEmpty() ? QByteArray("xmllint: exit code ") + QByteArray::number(lint.exitCode()) : errors;
    return QByteArray();
}

QJsonObject readBackXml(const QString &folder, const QByteArray &document, const char *pythonScript)
{
    // A fresh UUID keeps calls that share a folder apart; the file stays there afterwards.
    const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::Id128) + QLatin1String(".xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        return QJsonObject();
    // Flushes QFile's buffer, or the child processes could read a cut-off document.
    file.close();

    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    if (!lint.waitForFinished(60000) || lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0) {
        qWarning() << "xmllint:" << lint.errorString() << lint.readAllStandardError();
        return QJsonObject();
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(pythonScript), path});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning() << "python:" << python.errorString() << python.readAllStandardError();
        return QJsonObject();
    }
    // Output that is not a JSON object becomes an empty one, and a missing "errors" counts as
    // none.
    const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    const QJsonArray errors = result.value(QStringLiteral("errors")).toArray();
    for (const QJsonValue &error : errors)
        qWarning() << "read back:" << error.toString();
    return errors.isEmpty() ? result : QJsonObject();
}

} // namespace TestSupport
