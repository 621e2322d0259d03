#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

namespace Util {

//! The program's translations: files "kelm_<locale>.qm" in the folder named by
//! "translations_path" (the program's folder by default), the language chosen
//! in "translations_lang"; both live in the local settings store.
class Translator
{
public:
    static Translator *instance();
    virtual ~Translator();

    //! "<native language name> (<code>)" per translation file, in file-name order.
    virtual QStringList availableLanguages() const = 0;
    virtual QString currentLanguage() const = 0;
    //! Stores the choice; it applies at the next install.
    virtual void setLanguage(const QString &language) = 0;
    //! Installs the chosen translation; false when none could be loaded.
    virtual bool install() = 0;
};

class TranslatorImpl : public Translator
{
public:
    TranslatorImpl();

    QStringList availableLanguages() const override;
    QString currentLanguage() const override;
    void setLanguage(const QString &language) override;
    bool install() override;

    //! The folder the translation files are read from.
    QString translationsPath() const;
    //! Loads "<prefix>_<code>.qm" and installs it; an error text, empty on success.
    QString doLoadTranslation(QTranslator &translator, const QString &prefix);
    //! "de_DE" of both "de_DE" and "Deutsch (de_DE)".
    static QString localeCode(const QString &language);

private:
    QTranslator m_program;
    QTranslator m_qt;
};

} // namespace Util
