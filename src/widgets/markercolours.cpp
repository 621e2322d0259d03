/*
 * Holds three fixed palettes and derives the other lists from them. The default palette is their
 * intersection and the full list their union, both in the order of the first palette, so a change
 * to one palette also changes the derived lists. Colours are matched by exact QColor equality,
 * both here and in the number table.
 */
#include "widgets/markercolours.h"

namespace {

const QList<QColor> &typeOnePalette()
{
    static const QList<QColor> colours{QColor(Qt::white), QColor(Qt::red),  QColor(Qt::yellow),  QColor(Qt::green),
                                       QColor(Qt::cyan),  QColor(Qt::blue), QColor(Qt::magenta), QColor(Qt::black)};
    return colours;
}

const QList<QColor> &typeTwoPalette()
{
    static const QList<QColor> colours{QColor(Qt::red),  QColor("orange"), QColor(Qt::yellow),      QColor(Qt::green),
                                       QColor(Qt::cyan), QColor(Qt::blue), QColor(Qt::darkMagenta), QColor(Qt::magenta)};
    return colours;
}

const QList<QColor> &typeEightPalette()
{
    static const QList<QColor> colours{QColor(Qt::green),  QColor(Qt::red),   QColor(Qt::magenta), QColor("orange"),
                                       QColor(Qt::yellow), QColor(Qt::white), QColor(Qt::blue),    QColor(Qt::cyan)};
    return colours;
}

} // namespace

namespace NLE {

int currentType() { return 0; }

QList<QColor> markerColours() { return markerColoursForType(currentType()); }

QList<QColor> markerColoursForType(int type)
{
    switch (type) {
    case 1:
        return typeOnePalette();
    case 2:
        return typeTwoPalette();
    case 8:
        return typeEightPalette();
    default:
        break;
    }
    // The colours every editing system can show: those of the first palette
    // that the other two hold as well.
    QList<QColor> common;
    // White drops out because the second palette lacks it, and black because neither of the others
    // has it. Red, yellow, green, cyan, blue and magenta remain, in that order.
    for (const QColor &colour : typeOnePalette()) {
        if (typeTwoPalette().contains(colour) && typeEightPalette().contains(colour))
            common.append(colour);
    }
    return common;
}

QList<QColor> allMarkerColours()
{
    QList<QColor> all = typeOnePalette();
    // The second palette adds orange and dark magenta to the first eight colours and the third
    // adds nothing new, which makes ten.
    for (const QList<QColor> *palette : {&typeTwoPalette(), &typeEightPalette()}) {
        for (const QColor &colour : *palette) {
            if (!all.contains(colour))
                all.append(colour);
        }
    }
    return all;
}

quint32 markerColourNumber(const QColor &colour)
{
    static const struct
    {
        QColor colour;
        quint32 number;
    } table[] = {
        {QColor(Qt::green), 0u},           {QColor(Qt::red), 0xFF362CD2u},    {QColor(Qt::magenta), 0xFFB18BAFu},
        {QColor("orange"), 0xFF246FE9u},   {QColor(Qt::yellow), 0xFF2BA1D0u}, {QColor(Qt::white), 0xFFFFFFFFu},
        {QColor(Qt::blue), 0xFFFC8D42u},   {QColor(Qt::cyan), 0xFFD6F419u},
    };
    for (const auto &row : table) {
        if (row.colour == colour)
            return row.number;
    }
    // Red goes in the lowest byte and blue in the third, under a fixed top byte of 0xFF; the
    // colour's own alpha is ignored. Red 16, green 32, blue 48 gives 0xFF302010. Of the palette
    // colours, black and dark magenta get their number here.
    return 0xFF000000u + quint32(colour.blue()) * 65536u + quint32(colour.green()) * 256u + quint32(colour.red());
}

} // namespace NLE
