#pragma once

#include "services/messages/systemmessagehandlerinterface.h"

#include <QObject>

//! Turns the nine marker and log-entry system messages into signals of
//! `Markers::MarkerRegister`. Registered with the system-message handler for
//! the life of the object.
class MarkersMessageHandler : public QObject, public SystemMessageHandlerInterface
{
    Q_OBJECT

public:
    explicit MarkersMessageHandler(QObject *parent = nullptr);
    ~MarkersMessageHandler() override;

    //! True for the nine keys (exact match), whatever their ids; malformed ids
    //! emit nothing.
    bool handleMessage(const QString &key, const QVariant &value) override;
    using SystemMessageHandlerInterface::handleMessage;

    //! The id a message value carries: 0 when it is missing, not a whole number
    //! or beyond 32 bits.
    static int idFrom(const QVariant &value);
};
