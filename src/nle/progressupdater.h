#pragma once

#include "nle/aafprogress.h"
#include "services/messages/systemmessagehandlerinterface.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QProgressBar;
class SystemMessageHandler;

//! Follows the metadata server's "aaf:import" progress messages for one AAF
//! import dialog. Messages move the bar only while this dialog's own parse or
//! import runs, and never when they name another file: the server announces
//! every client's AAF imports on the same exchange.
class ProgressUpdater : public QObject, public SystemMessageHandlerInterface
{
public:
    using Progress = AafProgress;

    ProgressUpdater(QProgressBar *bar, QLabel *label, const QString &filePath);
    //! Unregisters from the handler it was registered with.
    ~ProgressUpdater() override;

    void registerWith(SystemMessageHandler *handler);

    //! Between the start and the end of this dialog's parse or import.
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

    using SystemMessageHandlerInterface::handleMessage;
    bool handleMessage(const QString &key, const QVariant &value) override;

    static Progress parse(const QString &value) { return AafProgress::parse(value); }

private:
    QPointer<QProgressBar> m_bar;
    QPointer<QLabel> m_label;
    QString m_filePath;
    bool m_active = false;
    QPointer<SystemMessageHandler> m_handler;
};
