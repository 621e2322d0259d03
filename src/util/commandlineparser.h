#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

//! The process-wide registry of command-line options and the one parse of the
//! program's arguments. Options are registered (often by static initialisers)
//! before the parse; afterwards the registry is only read.
//!
//! An option is a dash followed by its name; its value is the next argument;
//! there is no "=" form; "--" ends option processing.
class CommandLineParser
{
public:
    struct Option
    {
        QString name;
        QString description;
        int type = 0; // a QVariant::Type number; 0 is a flag without value
        QVariant value;
        QVariant defaultValue;
    };

    static CommandLineParser *instance();

    //! Appends an option; a name registered already keeps its first registration.
    static void addOption(const QString &name, const QString &description, int type = 0,
                          const QVariant &defaultValue = QVariant());

    //! Parses the argument list (the program path first). Returns false on an
    //! unknown option. Sets exitRequested when the run is to end here.
    bool parse(const QStringList &arguments);

    bool exitRequested() const { return m_exitRequested; }
    bool hasError() const { return m_error; }
    QString errorText() const { return m_errorText; }

    static const Option *findOption(const QString &name);
    static bool isSet(const QString &name);
    static QVariant valueOr(const QString &name, const QVariant &fallback);
    //! The registered options in help order.
    static QStringList optionNames();

    static void printHelp(const QString &programName);
    static void writeHelp(const QString &programName);

    //! Forgets every parsed value and the parse state, keeping the registry, so
    //! that another argument list can be parsed.
    void reset();

private:
    CommandLineParser();
    bool parseArguments(const QStringList &arguments);
    static bool checkValue(const Option &option, const QString &candidate);
    static QVariant convertValue(int type, const QString &text);

    bool m_exitRequested = false;
    bool m_error = false;
    QString m_errorText;
};
