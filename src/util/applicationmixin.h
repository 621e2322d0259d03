#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace Util {

class Logging;

//! The start-up frame shared by the program's application classes: identity,
//! the "log" and "process" options, the command line, the banner and the
//! locale, text-codec and logging settings.
class ApplicationMixin
{
public:
    explicit ApplicationMixin(const QString &name);
    ~ApplicationMixin();
    ApplicationMixin(const ApplicationMixin &) = delete;
    ApplicationMixin &operator=(const ApplicationMixin &) = delete;

    //! Parses the command line, starts the logs asked for, writes the banner
    //! and brings up the settings. True when the run ends here: the command
    //! line alone ends it (help, version or an invalid option), or the run
    //! cannot start (see setStartProblem); exitStatus() then gives its status.
    bool init();
    //! 0, or 1 when init() found that the run cannot start.
    int exitStatus() const { return m_exitStatus; }
    //! A reason, for the user, why a run cannot start (such as no display);
    //! init() still answers help and version, and otherwise ends the run with it.
    void setStartProblem(const QString &problem) { m_startProblem = problem; }
    //! Applies "locale", the translations, "text-codec" and "logging"; returns
    //! the problems met, as sentences for the user.
    QStringList applyLocaleSettings();
    void enableLogging(bool on);
    Logging *logging() const { return m_logging.get(); }

    //! The start-up banner: release, build, system, memory, processors, network, host.
    static QString bannerText(const QString &applicationName);

private:
    std::unique_ptr<Logging> m_logging;
    QString m_startProblem;
    int m_exitStatus = 0;
};

//! Sorts in place by QString::localeAwareCompare.
void sortLocaleAware(QStringList &list);

} // namespace Util
