// Reads arbitrary bytes as a text table, then checks that what the table
// writes reads back to the same fields, and that the table's lines read from a
// device that hands out a few bytes a read are those of the whole text.
#include "support/tricklebuffer.h"
#include "util/texttable.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

QList<QStringList> dataRows(const TextTable &table)
{
    QList<QStringList> rows;
    for (const TextTable::Line &line : table.lines()) {
        if (!line.isComment())
            rows.append(line.fields);
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QChar separators[] = {QChar(), QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t'),
                                       QLatin1Char('|')};
    const QChar separator = separators[data[0] % (sizeof(separators) / sizeof(separators[0]))];
    const QByteArray text(reinterpret_cast<const char *>(data + 1), int(size - 1));

    TextTable read = TextTable::read(text, separator);
    {
        TestSupport::TrickleBuffer device(text, 1 + (data[0] >> 3) % 5);
        TextTable::Reader reader(&device, separator);
        TextTable::Line line;
        int at = 0;
        while (reader.next(&line)) {
            if (at >= read.lines().size() || read.lines().at(at).fields != line.fields
                || read.lines().at(at).lineNumber != line.lineNumber)
                __builtin_trap();
            ++at;
        }
        if (at != read.lines().size() || reader.errors() != read.errors())
            __builtin_trap();
    }
    read.matchHeadings({QStringLiteral("Name"), QStringLiteral("Start")});
    for (const TextTable::Line &line : read.lines())
        read.fieldByHeading(QStringLiteral("name"), line);

    // A first field beginning with "#" is the format's comment mark and cannot
    // be written as data.
    TextTable table;
    table.setSeparator(read.separator());
    for (const QStringList &row : dataRows(read)) {
        if (!row.first().startsWith(QLatin1Char('#')))
            table.addFields(row);
    }
    const TextTable back = TextTable::read(table.write(data[0] & 0x80), table.separator());
    if (dataRows(back) != dataRows(table) || !back.errors().isEmpty())
        __builtin_trap();
    return 0;
}
