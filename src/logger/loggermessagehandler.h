#pragma once

#include "services/messages/systemmessagehandlerinterface.h"
#include "widgets/logdefaultvalueproviderinterface.h"

#include <QMap>
#include <QStringList>
#include <QVariantList>

//! Keeps the field values that other systems announce per source with the
//! system message "set:field:value" (a list of maps with "source", "field" and
//! "value"), and answers them as the default values of new log entries of the
//! live captures whose sources they name.
class LoggerMessageHandler : public SystemMessageHandlerInterface, public Logging::LogDefaultValueProviderInterface
{
public:
    using SystemMessageHandlerInterface::handleMessage;
    //! Takes "set:field:value" with a list value, which replaces the kept list
    //! whole; anything else is left to the other receivers (false).
    bool handleMessage(const QString &key, const QVariant &value) override;
    //! The value of the first kept element whose source is one of the capture's
    //! source names and whose field is the field (both compared exactly).
    QVariant defaultValue(const QString &fieldName, int captureId) override;

    //! Capture id → the capture's source names; the main window fills it when
    //! live-logging captures are selected.
    QMap<int, QStringList> sources;
    //! The list of the last "set:field:value" message.
    QVariantList values;
};
