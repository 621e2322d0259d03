#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace Util {

//! The switch of file logging. While on, every Qt message becomes one line in
//! the main log file and on the standard error stream.
class Logging : public QObject
{
    Q_OBJECT

public:
    explicit Logging(QObject *parent = nullptr);
    ~Logging() override;

    //! Does nothing when the state does not change (a second enable keeps the
    //! first target). Targets: "auto", "debug" (detailed context), "quillmere", or
    //! a file name.
    void setEnabled(bool enable, const QString &spec = QStringLiteral("auto"));
    bool isEnabled() const;
    QString spec() const;

private:
    class LoggingPrivate;
    LoggingPrivate *d;
};

} // namespace Util

namespace Log {

//! The main log's file name for a log target.
QString fileNameForSpec(const QString &spec);
void startLogging(const QString &spec);
void stopLogging();
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);
void writeToFile(QtMsgType type, const QMessageLogContext &context, const QString &text);
//! The category (nothing for "default"), or the tab-separated detail block.
QString contextText(const QMessageLogContext &context, bool detailed);
//! "(<letter>) <local time>: <context>: <text>", or without the context part.
QString formatLine(QtMsgType type, const QString &context, const QString &text);

} // namespace Log
