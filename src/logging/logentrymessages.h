#pragma once

#include "services/messages/systemmessagehandlerinterface.h"

#include <QObject>

namespace Logging {

//! Turns the servers' "capture:logging:added", "...:updated" and "...:deleted"
//! system messages into the signals the logging model merges from, until the
//! marker register takes them over: each with the capture id and the log entry
//! id, both checked to be ids (whole numbers from 1) before anything is emitted.
class LogEntryMessages : public QObject, public SystemMessageHandlerInterface
{
    Q_OBJECT

public:
    explicit LogEntryMessages(QObject *parent = nullptr);
    ~LogEntryMessages() override;

    bool handleMessage(const QString &key, const QVariant &value) override;
    using SystemMessageHandlerInterface::handleMessage;

signals:
    void clipLogEntryAdded(int captureId, int dbId);
    void clipLogEntryUpdated(int captureId, int dbId);
    void clipLogEntryDeleted(int captureId, int dbId);
};

} // namespace Logging
