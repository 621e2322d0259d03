#pragma once

#include <QObject>

#include "util/logging.h"

namespace Util {

class Logging::LoggingPrivate : public QObject
{
    Q_OBJECT

public:
    explicit LoggingPrivate(QObject *parent) : QObject(parent) {}
    ~LoggingPrivate() override;

    bool enabled = false;
    QString spec = QStringLiteral("auto");

public slots:
    // Signals are handled by the application (a kill signal quits its loop).
    void onSignalReceived(int) {}
};

} // namespace Util
