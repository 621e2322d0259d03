/*
 * Loads translation files from a folder named in the local settings and installs them into the
 * application. Construction fills in the folder setting when it names no usable place, and each
 * install reads folder and language anew, so a changed language takes effect when install runs
 * again. The Qt file is tried only when the program's own file could not be installed. The
 * translators are members because the application keeps only pointers to them.
 */
#include "util/translator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLocale>

#include "util/settings.h"

namespace Util {

namespace {

const Settings::Key pathKey("translations_path");
const Settings::Key languageKey("translations_lang");
const QString defaultLanguage = QStringLiteral("en_US");

} // namespace

Translator::~Translator() = default;

Translator *Translator::instance()
{
    // Built on the first call, since the constructor may ask for the application's folder, which
    // Qt knows only once the application object exists.
    static TranslatorImpl translator;
    return &translator;
}

TranslatorImpl::TranslatorImpl()
{
    const QString path = translationsPath();
    if (path.isEmpty() || path == QLatin1String(".")) {
        const QString folder = QCoreApplication::applicationDirPath();
        qDebug() << "translationsDefaultDir:" << folder;
        Settings::instance()->setValue(pathKey, folder, Settings::LocalStore);
    }
}

QString TranslatorImpl::translationsPath() const
{
    return Settings::instance()->value(pathKey, QVariant(), Settings::LocalStore).toString();
}

QStringList TranslatorImpl::availableLanguages() const
{
    QStringList languages;
    const QStringList files =
        QDir(translationsPath()).entryList({QStringLiteral("kelm_*.qm")}, QDir::Files, QDir::Name);
    for (QString code : files) {
        // "kelm_de_DE.qm" is cut to "de_DE" and listed as "Deutsch (de_DE)"; localeCode takes the
        // code out again.
        code.remove(QStringLiteral("kelm_")).remove(QStringLiteral(".qm"));
        languages << QStringLiteral("%1 (%2)").arg(QLocale(code).nativeLanguageName(), code);
    }
    return languages;
}

QString TranslatorImpl::currentLanguage() const
{
    return Settings::instance()->value(languageKey, defaultLanguage, Settings::LocalStore).toString();
}

void TranslatorImpl::setLanguage(const QString &language)
{
    Settings::instance()->setValue(languageKey, language, Settings::LocalStore);
}

QString TranslatorImpl::localeCode(const QString &language)
{
    // Without a bracket lastIndexOf gives -1, so mid(0) keeps the whole text. In "Deutsch (de_DE)"
    // the bracket is at 8, mid(9) gives "de_DE)" and the cut at the closing bracket leaves
    // "de_DE".
    QString code = language.mid(language.lastIndexOf(QLatin1Char('(')) + 1);
    const int close = code.indexOf(QLatin1Char(')'));
    return close < 0 ? code : code.left(close);
}

QString TranslatorImpl::doLoadTranslation(QTranslator &translator, const QString &prefix)
{
    qDebug() << "doLoadTranslation" << prefix;
    const QString folder = translationsPath();
    const QString language = currentLanguage();
    const QString fileName = prefix + QLatin1Char('_') + localeCode(language) + QStringLiteral(".qm");
    if (!translator.load(fileName, folder, QString(), QStringLiteral(".qm")))
        return QStringLiteral("Failed to load translation file for %1 %2 %3").arg(language, prefix, folder);
    if (!QCoreApplication::instance())
        return QStringLiteral("Failed to obtain core app to load translations");
    if (!QCoreApplication::installTranslator(&translator))
        return QStringLiteral("Failed to install translations for %1 %2 %3").arg(language, prefix, folder);
    qDebug() << "Installed translation file for" << prefix << folder << language << QLocale::system().uiLanguages();
    return QString();
}

bool TranslatorImpl::install()
{
    // An empty text means success, so the Qt file is not loaded after this one.
    if (doLoadTranslation(m_program, QStringLiteral("kelm")).isEmpty())
        return true;
    const QString error = doLoadTranslation(m_qt, QStringLiteral("qt"));
    if (error.isEmpty())
        return true;
    qWarning() << "TranslatorImpl error:" << error;
    return false;
}

} // namespace Util
