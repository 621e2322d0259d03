#include "util/applicationmixin.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QTextCodec>
#include <QThread>

#include <algorithm>

#include "util/buildinfo.h"
#include "util/commandlineparser.h"
#include "util/logfile.h"
#include "util/logging.h"
#include "util/settings.h"
#include "util/systeminfo.h"
#include "util/translator.h"
#include "util/utilities.h"
#include "util/version.h"

namespace Util {

namespace {

const Settings::Key localeKey("locale");
const Settings::Key textCodecKey("text-codec");
const Settings::Key loggingKey("logging");

QString tr(const char *text)
{
    return QCoreApplication::translate("Util::ApplicationMixin", text);
}

} // namespace

ApplicationMixin::ApplicationMixin(const QString &name) : m_logging(std::make_unique<Logging>())
{
    QCoreApplication::setOrganizationDomain(QStringLiteral("quillmere.com"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(BuildInfo::applicationVersion());
    CommandLineParser::addOption(QStringLiteral("log"), QStringLiteral("Specify log file, filename optional"),
                                 QVariant::String, QStringLiteral("auto"));
    CommandLineParser::addOption(QStringLiteral("process"), QStringLiteral("Specify process log file, filename optional"),
                                 QVariant::String, QStringLiteral("auto"));
}

ApplicationMixin::~ApplicationMixin() = default;

bool ApplicationMixin::init()
{
    CommandLineParser *parser = CommandLineParser::instance();
    const QStringList arguments = QCoreApplication::arguments();
    parser->parse(arguments);
    if (parser->hasError()) {
        // Open the file first, so that the warning and the help reach it.
        if (arguments.contains(QStringLiteral("-log")))
            m_logging->setEnabled(true, CommandLineParser::valueOr(QStringLiteral("log"), QVariant()).toString());
        qWarning().noquote() << parser->errorText();
        CommandLineParser::printHelp(QString());
        return true;
    }
    if (parser->exitRequested())
        return true;
    if (!m_startProblem.isEmpty()) {
        qCritical().noquote() << m_startProblem;
        m_exitStatus = 1;
        return true;
    }
    if (CommandLineParser::isSet(QStringLiteral("log")))
        m_logging->setEnabled(true, CommandLineParser::valueOr(QStringLiteral("log"), QVariant()).toString());
    if (CommandLineParser::isSet(QStringLiteral("process")))
        Log::startProcessLog(CommandLineParser::valueOr(QStringLiteral("process"), QVariant()).toString());

    qDebug().noquote() << bannerText(QCoreApplication::applicationName());

    Settings::instance();
    return false;
}

QString ApplicationMixin::bannerText(const QString &applicationName)
{
    const auto info = SystemInfo::instance();
    QString banner = QStringLiteral("\n\n%1\n\n").arg(applicationName);
    banner += QStringLiteral("Release:\n");
    banner += QStringLiteral("  what: %1 (%2)\n").arg(Version::current().toString(), BuildInfo::buildId());
    if (BuildInfo::releaseDate().isValid())
        banner += QStringLiteral("  date: %1\n").arg(BuildInfo::releaseDate().toString(Qt::TextDate));
    banner += QStringLiteral("Build:\n");
    banner += QStringLiteral("  when: %1\n").arg(BuildInfo::buildDateTime().toString(Qt::TextDate));
    banner += QStringLiteral("  why:  %1\n").arg(BuildInfo::buildKind());
    banner += QStringLiteral("\n");
    banner += QStringLiteral("System:\t%1\n").arg(info->osName());
    banner += QStringLiteral("\n");
    banner += QStringLiteral("Memory:\t%1, swap %2\n")
                  .arg(fileSizeText(info->totalMemory(), 0, 2), fileSizeText(info->totalSwap(), 0, 2));
    banner += QStringLiteral("\n");
    banner += QStringLiteral("CPUs:\t%1\n").arg(info->cpuPackages());
    banner += QStringLiteral("CPU Cores (total):\t%1\n").arg(info->cpuCount());
    if (info->logicalCpuCount() != 0) {
        banner += QStringLiteral("\n");
        banner += QStringLiteral("CPU Cores (logical):\t%1\n").arg(info->logicalCpuCount());
    }
    banner += QStringLiteral("\n");
    banner += QStringLiteral("Ideal Thread Count: %1\n").arg(QThread::idealThreadCount());
    banner += QStringLiteral("\n");
    banner += QStringLiteral("Network:\n") + info->networkText();
    const QString broadcast = info->checkBroadcastAddresses();
    if (!broadcast.isEmpty())
        banner += broadcast;
    banner += QStringLiteral("\n");
    banner += QStringLiteral("Host name:\t%1\n").arg(info->hostName()) + QStringLiteral("\n");
    banner += QStringLiteral("Computer name:\t%1\n").arg(info->hostName()) + QStringLiteral("\n");
    banner += QStringLiteral("UTC:          \t%1\n").arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    return banner;
}

QStringList ApplicationMixin::applyLocaleSettings()
{
    QStringList problems;
    Settings *settings = Settings::instance();
    qDebug() << "locale:" << QLocale::system().name();
    const QString locale = settings->value(localeKey).toString();
    if (!locale.isEmpty()) {
        qDebug() << "setting locale to:" << locale;
        QLocale::setDefault(QLocale(locale));
        if (QLocale().name() != locale) {
            qWarning() << "failed to set locale to:" << locale;
            problems << tr("Failed to set locale to '%1'").arg(locale);
        }
    }

    Translator::instance()->install();

    qDebug() << "text codec:" << QTextCodec::codecForLocale()->name();
    const QString codec = settings->value(textCodecKey).toString();
    if (!codec.isEmpty()) {
        qDebug() << "setting text codec to:" << codec;
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(codec.toLocal8Bit()));
        if (QString::fromLatin1(QTextCodec::codecForLocale()->name()) != codec) {
            qWarning() << "failed to set text codec to:" << codec;
            qWarning() << "available codecs are:";
            QStringList names;
            for (const QByteArray &name : QTextCodec::availableCodecs())
                names << QString::fromLatin1(name);
            qWarning() << names;
            problems << tr("Failed to set text codec to '%1'").arg(codec);
        }
    }

    QVariant logging = settings->value(loggingKey, QVariant(), Settings::LocalStore);
    if (!logging.isValid()) {
        settings->setValue(loggingKey, true, Settings::LocalStore);
        logging = true;
    }
    if (logging.toBool()) {
        const bool wasOn = m_logging->isEnabled();
        m_logging->setEnabled(true, QStringLiteral("auto"));
        qDebug() << "logging enabled via settings";
        // The banner went out before the file was open; every log starts with it.
        if (!wasOn)
            qDebug().noquote() << bannerText(QCoreApplication::applicationName());
    }
    return problems;
}

void ApplicationMixin::enableLogging(bool on)
{
    m_logging->setEnabled(on, QStringLiteral("auto"));
}

void sortLocaleAware(QStringList &list)
{
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
}

} // namespace Util
