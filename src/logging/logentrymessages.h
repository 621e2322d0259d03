#pragma once

#include "services/messages/systemmessagehandlerinterface.h"

#include <QObject>

namespace Logging {

//! Turns the servers' "capture:logging:added", "...:updated" and "...:deleted"
//! system messages into the signals the logging model merges from: each with
//! the capture id and the log entry id, both checked to be ids (whole numbers
//! from 1) before anything is emitted. The marker message handler, which feeds
//! the model in the running client, reads them through the same parse().
class LogEntryMessages : public QObject, public SystemMessageHandlerInterface
{
    Q_OBJECT

public:
    explicit LogEntryMessages(QObject *parent = nullptr);
    ~LogEntryMessages() override;

    //! One of the three messages as every receiver reads it.
    struct Message
    {
        enum Change { None, Added, Updated, Deleted };
        Change change = None;
        //! 0 unless the value carries a whole number from 1 within 32 bits.
        int captureId = 0;
        int logEntryId = 0;
        bool hasIds() const { return captureId > 0 && logEntryId > 0; }
    };
    //! Change None for any other key (compared exactly).
    static Message parse(const QString &key, const QVariant &value);

    bool handleMessage(const QString &key, const QVariant &value) override;
    using SystemMessageHandlerInterface::handleMessage;

signals:
    void clipLogEntryAdded(int captureId, int dbId);
    void clipLogEntryUpdated(int captureId, int dbId);
    void clipLogEntryDeleted(int captureId, int dbId);
};

} // namespace Logging
