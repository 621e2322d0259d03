#pragma once

#include "services/messages/systemmessagehandlerinterface.h"

#include <QObject>

namespace Media {
class Timecode;
}

//! Turns the servers' messages about clips, files, assets, captures, proxies and
//! recordings into changes of this client's live assets. Pushed values reach the
//! live objects as change source 2, so they are never sent back. It registers with
//! the system messages when made and unregisters when destroyed.
class FileMessageHandler : public QObject, public SystemMessageHandlerInterface
{
    Q_OBJECT

public:
    explicit FileMessageHandler(QObject *parent = nullptr);
    ~FileMessageHandler() override;

    using SystemMessageHandlerInterface::handleMessage;
    bool handleMessage(const QString &key, const QVariant &value) override;

private:
    bool handleFileFlags(const QString &key, const QVariant &value);
    static void notifyClip(int clipId, const Media::Timecode &timecode);
};
