/*
 * Translates between marker colours and words through two fixed tables, one for general markers
 * and one for Avid. Both writing directions share one lookup, and reading a word back uses the
 * general table.
 */
#include "assetio/colournames.h"

#include <QDebug>

namespace {

struct NamedColour
{
    const char *name;
    QColor colour;
};

const QVector<NamedColour> &markerTable()
{
    static const QVector<NamedColour> table{
        {"red", QColor(Qt::red)},       {"orange", QColor(QStringLiteral("orange"))},
        {"yellow", QColor(Qt::yellow)}, {"green", QColor(Qt::green)},
        {"cyan", QColor(Qt::cyan)},     {"blue", QColor(Qt::blue)},
        {"purple", QColor(Qt::darkMagenta)}, {"pink", QColor(Qt::magenta)},
        {"white", QColor(Qt::white)},   {"black", QColor(Qt::black)},
    };
    return table;
}

const QVector<NamedColour> &avidTable()
{
    static const QVector<NamedColour> table{
        {"red", QColor(Qt::red)},      {"yellow", QColor(Qt::yellow)},  {"green", QColor(Qt::green)},
        {"cyan", QColor(Qt::cyan)},    {"blue", QColor(Qt::blue)},      {"magenta", QColor(Qt::magenta)},
        {"magenta", QColor(Qt::darkMagenta)}, {"white", QColor(Qt::white)}, {"black", QColor(Qt::black)},
    };
    return table;
}

// The first matching row wins. QColor equality also compares the colour model and alpha, so an HSV
// colour that looks red does not match Qt::red.
QString nameIn(const QVector<NamedColour> &table, const QColor &colour)
{
    for (const NamedColour &row : table) {
        if (row.colour == colour)
            return QString::fromLatin1(row.name);
    }
    qWarning() << "unexpected marker color:" << colour;
    return QString();
}

} // namespace

namespace AssetIO {

QString markerColourName(const QColor &colour) { return nameIn(markerTable(), colour); }

QString avidMarkerColourName(const QColor &colour) { return nameIn(avidTable(), colour); }

QColor markerColourFromName(const QString &name)
{
    const QString word = name.trimmed().toLower();
    // The general table calls this colour "pink", so the Avid word needs its own case.
    if (word == QLatin1String("magenta"))
        return QColor(Qt::magenta);
    // The table comes before QColor's own names because they differ: QColor reads "green" as 0,
    // 128, 0, while the table means Qt::green. Other texts, such as "#ff0000", pass only if their
    // colour is in the table.
    for (const NamedColour &row : markerTable()) {
        if (word == QLatin1String(row.name))
            return row.colour;
    }
    const QColor colour(word);
    if (markerColourName(colour).isEmpty()) {
        qWarning() << "unknown marker colour:" << name;
        return QColor();
    }
    return colour;
}

} // namespace AssetIO
