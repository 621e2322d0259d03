#pragma once

#include <QApplication>
#include <QString>

#include "util/applicationmixin.h"

namespace Util {

//! The program's Qt application: a QApplication with the start-up frame. A
//! kill signal (SIGINT, SIGTERM, SIGHUP) quits the event loop, so the run
//! ends through the normal shutdown and the log file is closed.
class Application : public QApplication, public ApplicationMixin
{
    Q_OBJECT

public:
    Application(const QString &name, int &argc, char **argv, bool flag = true);
    ~Application() override;

    //! The one application object, or null.
    static Application *instance();

    void setDisconnectedByAdministrator(bool disconnected, const QString &message = QString());
    bool disconnectedByAdministrator() const { return m_disconnectedByAdministrator; }
    QString disconnectMessage() const { return m_disconnectMessage; }

private:
    bool m_disconnectedByAdministrator = false;
    QString m_disconnectMessage;
};

} // namespace Util
