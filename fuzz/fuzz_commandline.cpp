// Parses arbitrary argument lists (NUL-separated) against a registry of every
// value type, and every argument as a version number; checks that a parsed
// version prints back to the same major and minor.
#include "util/commandlineparser.h"
#include "util/version.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Registers the options once per process, then feeds each input to the one shared parser, which is
// reset before every parse. The parser's result, error flag and exit request must agree with each
// other, and each option is then read back. The same list, program name included, goes on to the
// version check. A broken rule aborts, which the fuzzer records as a crash.
bool setUp()
{
    CommandLineParser::addOption(QStringLiteral("log"), QStringLiteral("log file"), QVariant::String,
                                 QStringLiteral("auto"));
    CommandLineParser::addOption(QStringLiteral("list"), QStringLiteral("items"), QVariant::StringList);
    CommandLineParser::addOption(QStringLiteral("n"), QStringLiteral("number"), QVariant::Int);
    CommandLineParser::addOption(QStringLiteral("u"), QStringLiteral("unsigned"), QVariant::UInt, 3u);
    CommandLineParser::addOption(QStringLiteral("d"), QStringLiteral("double"), QVariant::Double);
    CommandLineParser::addOption(QStringLiteral("size"), QStringLiteral("size"), QVariant::Size);
    CommandLineParser::addOption(QStringLiteral("at"), QStringLiteral("point"), QVariant::Point);
    CommandLineParser::addOption(QStringLiteral("b"), QStringLiteral("bool"), QVariant::Bool, true);
    CommandLineParser::addOption(QStringLiteral("flag"), QStringLiteral("flag"));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = setUp();
    Q_UNUSED(ready);
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QStringList arguments{QStringLiteral("kelm-logger")};
    // Empty pieces are kept: "a", NUL, NUL, "b" gives "a", "" and "b", and an empty input still
    // adds one empty argument.
    for (const QByteArray &piece : bytes.split('\0'))
        arguments << QString::fromUtf8(piece);

    CommandLineParser *parser = CommandLineParser::instance();
    parser->reset();
    const bool ok = parser->parse(arguments);
    if (ok == parser->hasError())
        std::abort();
    // One-way rule: an error must request an exit, but an exit without an error passes.
    if (parser->hasError() && !parser->exitRequested())
        std::abort();
    // Names the input never set are read too, so the invalid fallback is also exercised.
    for (const QString &name : CommandLineParser::optionNames())
        CommandLineParser::valueOr(name, QVariant());

    for (const QString &text : arguments) {
        const Version version = Version::fromString(text);
        if (!version.isValid())
            continue;
        // Differences beyond major and minor are tolerated.
        if (!Version::fromString(version.toString()).matches(version, Version::Major | Version::Minor))
            std::abort();
    }
    return 0;
}
