#pragma once

#include <QString>
#include <QVariant>

namespace Logging {

//! Gives the logging table the default value of a custom field for a new log
//! entry of a capture; the main window implements it from the values that the
//! servers announce for the capture's sources.
class LogDefaultValueProviderInterface
{
public:
    virtual ~LogDefaultValueProviderInterface() = default;
    //! The value for the field of a new entry of the capture; invalid when there
    //! is none (the field keeps the template's default).
    virtual QVariant defaultValue(const QString &fieldName, int captureId) = 0;
};

} // namespace Logging
