/*
 * Checks the marker palettes, the full colour list and the number given to a colour, by calling
 * the NLE functions directly. The two data-driven tests take their rows from the matching _data()
 * slot, while the list test walks its result itself. No state is kept between tests.
 */
#include "widgets/markercolours.h"

#include <QtTest>

class tst_MarkerColours : public QObject
{
    Q_OBJECT

private slots:
    void palettes_data();
    void palettes();
    void allColoursOnceEach();
    void colourNumbers_data();
    void colourNumbers();
};

void tst_MarkerColours::palettes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QColor>>("expected");
    const QList<QColor> defaults{Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta};
    QTest::newRow("current") << -1 << defaults;
    QTest::newRow("0") << 0 << defaults;
    QTest::newRow("3") << 3 << defaults;
    QTest::newRow("100") << 100 << defaults;
    // Type 2 has a palette of its own, with orange and dark magenta added; types 0, 3 and 100
    // share the six defaults.
    QTest::newRow("2") << 2
                       << QList<QColor>{Qt::red,  QColor("orange"), Qt::yellow,      Qt::green,
                                        Qt::cyan, Qt::blue,         Qt::darkMagenta, Qt::magenta};
}

void tst_MarkerColours::palettes()
{
    QFETCH(int, type);
    QFETCH(QList<QColor>, expected);
    // A negative type selects the overload-free call without a type, so the "current" row covers
    // the palette used when none is named.
    QCOMPARE(type < 0 ? NLE::markerColours() : NLE::markerColoursForType(type), expected);
}

void tst_MarkerColours::allColoursOnceEach()
{
    const QList<QColor> all = NLE::allMarkerColours();
    // The size is compared first because a failed QCOMPARE leaves the test, so first() and last()
    // are not reached on an empty list.
    QCOMPARE(all.size(), 10);
    QCOMPARE(all.first(), QColor(Qt::white));
    QCOMPARE(all.last(), QColor(Qt::darkMagenta));
    for (const QColor &colour : all)
        QCOMPARE(all.count(colour), 1);
}

void tst_MarkerColours::colourNumbers_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<quint32>("number");
    QTest::newRow("green") << QColor(Qt::green) << 0u;
    QTest::newRow("red") << QColor(Qt::red) << 4281740498u;
    QTest::newRow("dark magenta") << QColor(Qt::darkMagenta) << quint32(0xFF000000u + 128u * 65536u + 128u);
    // Packed with red in the lowest byte and 255 on top: (1, 2, 3) gives 0xFF030201. Plain red
    // would pack to 4278190335, yet its row expects another number.
    QTest::newRow("1 2 3") << QColor(1, 2, 3) << quint32(0xFF000000u + 3u * 65536u + 2u * 256u + 1u);
    QTest::newRow("cyan") << QColor(Qt::cyan) << 4292277273u;
}

void tst_MarkerColours::colourNumbers()
{
    QFETCH(QColor, colour);
    QFETCH(quint32, number);
    QCOMPARE(NLE::markerColourNumber(colour), number);
}

QTEST_MAIN(tst_MarkerColours)
#include "tst_markercolours.moc"
