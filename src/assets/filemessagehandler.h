#pragma once

#include "services/messages/systemmessagehandlerinterface.h"

#include <QList>
#include <QObject>

template <typename T>
class QFutureWatcher;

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

    //! The most files one flags message may name; the rest are left with a warning.
    static constexpr int maxFilesPerMessage = 5000;

private:
    bool handleFileFlags(const QString &key, const QVariant &value);
    void applyFileLookups();
    static void notifyClip(int clipId, const Media::Timecode &timecode);

    // The clips of the files that flags messages named, looked up on workers;
    // in the order the messages came, which is the order they are applied in.
    QList<QFutureWatcher<QList<int>> *> m_fileLookups;
};
