/*
 * Keeps a process-wide list of named options and fills their values from the command line. Options
 * are registered first; parse() then walks the arguments, looks each flag up in the list and
 * stores the converted value in the option's own record, where isSet() and valueOr() find it
 * later. The list lives outside the parser object, so options can be registered before one exists.
 * Values stay until reset(), so a second parse() without it builds on what the first left.
 */
#include "util/commandlineparser.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPoint>
#include <QRegularExpression>
#include <QSize>


namespace {

using OptionList = std::vector<std::unique_ptr<CommandLineParser::Option>>;

// Created on first use, so static initialisers of any unit may register options.
OptionList &registry()
{
    static OptionList options;
    return options;
}

// The pointer stays good while options are added: each record is its own heap object, and a
// growing list moves only the owning pointers.
CommandLineParser::Option *lookup(const QString &name)
{
    for (auto &option : registry()) {
        if (option->name == name)
            return option.get();
    }
    return nullptr;
}

bool isListType(int type)
{
    return type == QVariant::List || type == QVariant::StringList;
}

bool isGeometryType(int type)
{
    return type == QVariant::Size || type == QVariant::Point;
}

QString programNameOf(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return QStringLiteral("Unknown");
    return QFileInfo(arguments.first()).baseName();
}

void addRecord(const QString &name, const QString &description, int type, const QVariant &defaultValue,
               bool atFront)
{
    if (lookup(name)) {
        qWarning() << "CommandLineParser::addOption: duplicate add of option named:" << name;
        return;
    }
    auto option = std::make_unique<CommandLineParser::Option>();
    option->name = name;
    option->description = description;
    option->type = type;
    option->defaultValue = defaultValue;
    auto &options = registry();
    if (atFront)
        options.insert(options.begin(), std::move(option));
    else
        options.push_back(std::move(option));
}

} // namespace

CommandLineParser::CommandLineParser()
{
    // "help" ends up first and "v" second.
    addRecord(QStringLiteral("v"), QStringLiteral("version information"), 0, QVariant(), true);
    addRecord(QStringLiteral("help"), QStringLiteral("this help"), 0, QVariant(), true);
}

CommandLineParser *CommandLineParser::instance()
{
    // Creating the parser is what registers "v" and "help", so code that lists the options calls
    // instance() first.
    static CommandLineParser parser;
    return &parser;
}

void CommandLineParser::addOption(const QString &name, const QString &description, int type,
                                  const QVariant &defaultValue)
{
    addRecord(name, description, type, defaultValue, false);
}

const CommandLineParser::Option *CommandLineParser::findOption(const QString &name)
{
    return lookup(name);
}

bool CommandLineParser::isSet(const QString &name)
{
    // An option given without a usable value still counts as set when parsing put its default in
    // place; an option never given does not, whatever its default.
    const Option *option = lookup(name);
    return option && !option->value.isNull();
}

QVariant CommandLineParser::valueOr(const QString &name, const QVariant &fallback)
{
    const Option *option = lookup(name);
    if (option && option->value.isValid())
        return option->value;
    // The registered default is not consulted here: it reaches value only when the option is given
    // without a usable value.
    return fallback;
}

QStringList CommandLineParser::optionNames()
{
    instance();
    QStringList names;
    for (const auto &option : registry())
        names << option->name;
    return names;
}

void CommandLineParser::reset()
{
    for (auto &option : registry())
        option->value = QVariant();
    m_exitRequested = false;
    m_error = false;
    m_errorText.clear();
}

QVariant CommandLineParser::convertValue(int type, const QString &text)
{
    switch (type) {
    case QVariant::Int:
        // Text that is not a number becomes 0, as the success flag is not asked for.
        return text.toInt(nullptr, 10);
    case QVariant::UInt:
        return text.toUInt(nullptr, 10);
    case QVariant::Double:
        return text.toDouble();
    case QVariant::String:
        return text;
    case QVariant::StringList:
        return QStringList{text};
    case QVariant::Size:
    case QVariant::Point: {
        const int x = text.indexOf(QLatin1Char('x'));
        // With "800x600" x is 3, giving 800 and 600. Without an "x" the index is -1, for which
        // left() returns the whole text, and the second number is 0.
        const int first = text.left(x).toInt();
        const int second = x < 0 ? 0 : text.mid(x + 1).toInt();
        if (type == QVariant::Size)
            return QSize(first, second);
        return QPoint(first, second);
    }
    default:
        qWarning() << "Argument type is not implemented for " << text;
        return QVariant();
    }
}

// False means the candidate is not this option's value; the caller then falls back to a default,
// if there is one, and leaves the word unconsumed. With a default, an empty word or a flag is
// refused without a warning.
bool CommandLineParser::checkValue(const Option &option, const QString &candidate)
{
    const bool hasDefault = !option.defaultValue.isNull();
    if (candidate.isEmpty()) {
        if (!hasDefault) {
            qWarning() << "WARNING: No values provided for" << option.name;
            qWarning() << option.description;
        }
        return false;
    }
    // A leading hyphen marks the next option, so -5 is never taken as a value.
    if (candidate.startsWith(QLatin1Char('-'))) {
        if (!hasDefault) {
            qWarning() << "WARNING: Unexpected flag" << candidate << "after" << option.name;
            qWarning() << option.description;
        }
        return false;
    }
    if (isGeometryType(option.type)) {
        static const QRegularExpression geometry(QStringLiteral("[0-9]+x[0-9]+$"));
        if (!geometry.match(candidate).hasMatch()) {
            qWarning() << "WARNING: Invalid format " << candidate;
            qWarning() << option.description;
            return false;
        }
    }
    return true;
}

bool CommandLineParser::parseArguments(const QStringList &arguments)
{
    int index = 1;
    Option *current = nullptr;
    while (index < arguments.size()) {
        const QString &argument = arguments.at(index);
        if (argument == QLatin1String("--")) {
            ++index;
            break;
        }
        if (!argument.startsWith(QLatin1Char('-'))) {
            // A list option goes on collecting plain words until the next flag: for a string list
            // f, "-f a b" stores a through the conversion below and b here. After another kind of
            // option a plain word ends the parsing.
            if (current && isListType(current->type)) {
                QVariantList items = current->value.toList();
                items << argument;
                current->value = items;
                ++index;
                continue;
            }
            break;
        }
        // Only one hyphen is cut off, so "--help" is looked up as "-help".
        const QString name = argument.mid(1);
        current = lookup(name);
        if (!current) {
            qWarning() << "WARNING: Invalid option" << name;
            m_error = true;
            m_errorText = QStringLiteral("WARNING: Invalid option '%1'").arg(name);
            return false;
        }
        ++index;
        if (current->type == 0) {
            current->value = true;
            continue;
        }
        const bool last = index >= arguments.size();
        // Testing for the last argument first keeps at() inside the list. The index stays on a
        // refused word, so the next round reads it as a flag or as a plain word.
        if (last || !checkValue(*current, arguments.at(index))) {
            if (!current->defaultValue.isNull())
                current->value = current->defaultValue;
            continue;
        }
        const QVariant converted = convertValue(current->type, arguments.at(index));
        ++index;
        if (current->value.isValid()) {
            if (isListType(current->type)) {
                QVariantList items = current->value.toList();
                items << converted;
                current->value = items;
                continue;
            }
            // The later value replaces the earlier one: for an integer option n, "-n 1 -n 2"
            // leaves 2.
            qWarning() << "WARNING: Option" << current->name << "is appearing multiple times";
        }
        current->value = converted;
    }
    if (index < arguments.size())
        qWarning() << "WARNING: extra arguments" << arguments.mid(index);
    return true;
}

// False comes only for an unknown option. Version and help requests return true, so a caller has
// to look at the exit request as well before going on.
bool CommandLineParser::parse(const QStringList &arguments)
{
    if (!parseArguments(arguments)) {
        writeHelp(programNameOf(arguments));
        m_exitRequested = true;
        return false;
    }
    if (isSet(QStringLiteral("v"))) {
        qDebug().noquote() << "";
        qDebug().noquote() << QCoreApplication::applicationName();
        qDebug().noquote() << QStringLiteral("Build ") + QCoreApplication::applicationVersion();
        m_exitRequested = true;
    }
    if (isSet(QStringLiteral("help"))) {
        writeHelp(programNameOf(arguments));
        m_exitRequested = true;
    }
    return true;
}

void CommandLineParser::printHelp(const QString &programName)
{
    writeHelp(programName.isEmpty() ? QCoreApplication::applicationName() : programName);
}

void CommandLineParser::writeHelp(const QString &programName)
{
    instance();
    qDebug().noquote() << QStringLiteral("Usage: %1 [options]").arg(programName);
    qDebug().noquote() << "Options:";
    int longest = 0;
    for (const auto &option : registry())
        longest = std::max(longest, int(option->name.size()));
    // The longest name gets four spaces behind it and shorter ones more, which lines the
    // descriptions up: with "help" the longest, "v" gets 7.
    const int width = longest + 4;
    for (const auto &option : registry()) {
        const QByteArray padding(width - option->name.size(), ' ');
        qDebug().noquote() << QString::asprintf("  -%s%s%s", option->name.toLocal8Bit().constData(),
                                                padding.constData(),
                                                option->description.toLocal8Bit().constData());
    }
}
