// The button panel and the icon panel: grid layout by counts, edits in place,
// dropped files, selection without signals; the icon panel's tiles and sizes.

#include "widgets/buttonpanel.h"
#include "support/windowwait.h"
#include "widgets/iconpanel.h"
#include "widgets/iconpanelitemdelegate.h"
#include "widgets/iconpanelview.h"

#include "support/messagelog.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// Makes n distinct values, "v0" up to "v(n-1)", so a test can tell an item's index from its text.
QStringList labelTexts(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(QStringLiteral("v%1").arg(i));
    return list;
}

//! One icon-panel tile as its delegate paints it: a picture band of 40 pixels
//! over a name plate of the given size.
QImage tileImage(const QString &name, const QSize &plate, Qt::TextElideMode elide)
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(name));
    QStyleOptionViewItem option;
    // The height is the 40-pixel picture band plus the plate, which leaves the name exactly the
    // plate's size to fit into.
    option.rect = QRect(QPoint(0, 0), QSize(plate.width(), 40 + plate.height()));
    option.decorationSize = QSize(plate.width(), 40);
    option.decorationPosition = QStyleOptionViewItem::Top;
    option.displayAlignment = Qt::AlignCenter;
    option.features = QStyleOptionViewItem::WrapText;
    // The caller measures its plate with the same application font, so the line count it planned
    // for holds when the tile is painted.
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    option.textElideMode = elide;
    option.direction = Qt::LeftToRight;
    option.state = QStyle::State_Enabled;
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    IconPanelItemDelegate().paint(&painter, option, model.index(0, 0));
    return image;
}

} // namespace

// Both panels are driven through what they share as a FieldsPanel: values, selection, edit mode
// and dropped files. The signals are watched with spies, because a change made by code must stay
// silent while one made by the user must be announced. Blank places that pad the layout are not
// values, which is why tests compare counts of buttons or tiles with counts of values.
class TestFieldPanels : public QObject
{
    Q_OBJECT

private slots:
    void buttonGrid_data()
    {
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("rows");
        // At least 16 buttons are made, and a larger number is rounded up to fill the columns: 17
        // labels in two columns give 18 buttons in 9 rows. A column count of 0 is treated as 1,
        // hence 16 rows.
        QTest::newRow("five in two columns") << 5 << 2 << 16 << 8;
        QTest::newRow("seventeen") << 17 << 2 << 18 << 9;
        QTest::newRow("zero columns as one") << 3 << 0 << 16 << 16;
    }
    void buttonGrid()
    {
        QFETCH(int, labels);
        QFETCH(int, columns);
        QFETCH(int, buttons);
        QFETCH(int, rows);
        ButtonPanel panel;
        panel.setItems(labelTexts(labels), {});
        panel.setColumnCount(columns);
        const QList<QPushButton *> list = panel.buttons();
        QCOMPARE(list.size(), buttons);
        // Buttons fill a column from top to bottom before the next begins. The last of 17 labels
        // has index 16, which with 9 rows lands in row 7 of column 1.
        QCOMPARE(panel.cellOf(list.at(labels - 1)), qMakePair((labels - 1) % rows, (labels - 1) / rows));
        QVERIFY(list.at(labels - 1)->isCheckable());
        // In these data rows the last button is padding and must not be checkable.
        QVERIFY(!list.last()->isCheckable() || buttons == labels);
    }

    void titleFromTheServerIsPlainText()
    {
        ButtonPanel panel;
        panel.setTitle(QStringLiteral("<img src=x><b>Camera</b>"));
        auto *label = panel.findChild<QLabel *>(QStringLiteral("button_panel_label"));
        QVERIFY(label);
        // A QLabel detects rich text by default and would render this markup, so the format has to
        // be fixed to plain text and the title shown literally.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("<img src=x><b>Camera</b>"));
    }

    void selectionWithoutSignals()
    {
        ButtonPanel panel;
        panel.setItems(labelTexts(4), {});
        // Connected before the selections are set, so the zero count further down covers both
        // setSelected() calls. The click that follows shows that the signal does come when the
        // user selects.
        QSignalSpy changed(&panel, &FieldsPanel::selectionChanged);
        panel.setSelectionMode(FieldsPanel::MultiSelection);
        panel.setSelected({"v1", "v3"});
        QCOMPARE(panel.selected(), (QStringList{"v1", "v3"}));
        panel.setSelectionMode(FieldsPanel::SingleSelection);
        TestSupport::MessageLog log;
        // Two values in single mode are a caller's mistake: a warning is logged and at most one
        // value ends up selected.
        panel.setSelected({"v0", "v2"});
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("setting multiple selected values for SingleSelection mode")));
        QVERIFY(panel.selected().size() <= 1);
        QCOMPARE(changed.count(), 0);
        panel.buttons().at(1)->click();
        QCOMPARE(changed.count(), 1);
    }

    void editInPlace()
    {
        ButtonPanel panel;
        panel.setItems(labelTexts(5), {});
        panel.setEditable(true);
        panel.show();
        QVERIFY(TestSupport::exposed(&panel));
        QSignalSpy added(&panel, &FieldsPanel::itemAdded);
        QSignalSpy removed(&panel, &FieldsPanel::itemRemoved);
        QPushButton *first = panel.buttons().at(0);
        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(!first->isChecked()); // a click does not toggle while editable

        // Index 5 is the first blank button after the five labels, so editing it adds a value
        // instead of renaming one.
        QTest::mouseDClick(panel.buttons().at(5), Qt::LeftButton);
        auto edit = panel.findChild<QLineEdit *>();
        QVERIFY(edit);
        QTest::keyClicks(edit, QStringLiteral("A"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("A"));
        QCOMPARE(panel.count(), 6);

        QTest::mouseDClick(panel.buttons().at(2), Qt::LeftButton);
        QTRY_VERIFY(panel.findChild<QLineEdit *>() && panel.findChild<QLineEdit *>()->isVisible());
        // The editor is looked up again after the second double click, as the one used for the
        // first edit need not be the same object.
        edit = panel.findChild<QLineEdit *>();
        // Finishing an edit with empty text removes the value. The signal carries its index, 2,
        // and the count goes from 6 back to 5.
        edit->clear();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), 2);
        QCOMPARE(panel.count(), 5);
    }

    void droppedTextFile()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("values.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&file);
        // The first line repeats a value the panel already has and the second is blank. Neither is
        // added, and the blank one does not use up one of the 25 places.
        out << "v0\n\n";
        for (int i = 0; i < 30; ++i)
            out << "  line" << i << "  \n";
        // Closing also writes out what the text stream still buffers, so it has to come before the
        // panel reads the file.
        file.close();
        ButtonPanel panel;
        panel.setItems({"v0"}, {});
        QSignalSpy added(&panel, &FieldsPanel::itemAdded);
        // The directory is dropped along with the file and must add nothing.
        panel.dropFiles({QFileInfo(file.fileName()), QFileInfo(dir.path())});
        QCOMPARE(added.count(), 24); // 25 lines read, "v0" already there
        QCOMPARE(panel.count(), 25);
    }

    void iconTiles_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<QSize>("viewSize");
        // The view needs 69 pixels a tile plus a margin of 11 across and 4 down: three tiles give
        // 3 * 69 + 11 = 218 by 69 + 4 = 73. With no values there is a full row of 16 blank tiles,
        // and 17 values are padded to two rows of 16.
        QTest::newRow("three") << 3 << 3 << QSize(218, 73);
        QTest::newRow("none") << 0 << 16 << QSize(69 * 16 + 11, 73);
        QTest::newRow("seventeen") << 17 << 32 << QSize(69 * 16 + 11, 69 * 2 + 4);
    }
    void iconTiles()
    {
        QFETCH(int, values);
        QFETCH(int, tiles);
        QFETCH(QSize, viewSize);
        IconPanel panel;
        panel.setItems(labelTexts(values), {});
        QCOMPARE(panel.model()->rowCount(), tiles);
        QCOMPARE(panel.view()->minimumSize(), viewSize);
        // The blank tiles are left out of count(), so it gives 0 for the empty panel although the
        // model has 16 rows.
        QCOMPARE(panel.count(), values);
    }

    // The name plate shares the asset view's text painter: a name is wrapped
    // first and cut (each line on its own) only when its lines do not fit.
    void iconTileNameWrapsBeforeItIsCut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("whole");
        // The line separator gives the break in the name itself, so this row does not depend on
        // wrapping at a space.
        const QString twoLines = QStringLiteral("Ann") + QChar(QChar::LineSeparator) + QStringLiteral("Smithfield");
        QTest::newRow("two words, room for two lines") << QStringLiteral("Alpha Beta") << 2 << true;
        QTest::newRow("two lines given, room for two") << twoLines << 2 << true;
        QTest::newRow("one word that fits") << QStringLiteral("Alpha") << 1 << true;
        // The plate is as wide as "Alpha" or "Beta", whichever is wider, but one line high, so the
        // second line has no room and the name is cut.
        QTest::newRow("two words, room for one line") << QStringLiteral("Alpha Beta") << 1 << false;
        QTest::newRow("three words, room for two lines") << QStringLiteral("Alpha Beta Gamma") << 2 << false;
    }
    void iconTileNameWrapsBeforeItIsCut()
    {
        QFETCH(QString, name);
        QFETCH(int, lines);
        QFETCH(bool, whole);
        const QFontMetrics metrics(QApplication::font());
        // As wide as the widest word (or given line), narrower than the name.
        int widest = 0;
        for (const QString &word : name.split(QRegularExpression(QStringLiteral("[ \\x{2028}]"))))
            widest = qMax(widest, metrics.horizontalAdvance(word));
        // The extra 10 and 4 pixels leave some room around the text, yet stay too small for
        // another line.
        const QSize plate(widest + 10, lines * metrics.lineSpacing() + 4);
        const QImage cut = tileImage(name, plate, Qt::ElideMiddle);
        // The same tile is painted with eliding switched off as a reference. Equal images mean
        // that nothing was cut, so "whole" is tested without reading text from pixels.
        QCOMPARE(cut == tileImage(name, plate, Qt::ElideNone), whole);
    }

    void iconSelectionAndEditing()
    {
        IconPanel panel;
        panel.setItems(labelTexts(3), {});
        QSignalSpy changed(&panel, &FieldsPanel::selectionChanged);
        panel.setSelected({"v2"});
        QCOMPARE(panel.selected(), QStringList{"v2"});
        QCOMPARE(changed.count(), 0);
        // Checking an item in the model acts as the user's selection and must be announced, unlike
        // setSelected() above.
        panel.model()->item(0)->setCheckState(Qt::Checked);
        QVERIFY(changed.count() > 0);

        panel.setEditable(true);
        QCOMPARE(panel.count(), 0);
        // Edit mode adds one blank tile after the three values, to be filled in with a new one.
        QCOMPARE(panel.model()->rowCount(), 4);
        QSignalSpy added(&panel, &FieldsPanel::itemAdded);
        // Index 3 is that blank tile, so giving it a name adds a value.
        panel.model()->item(3)->setText(QStringLiteral("Ann"));
        QCOMPARE(added.count(), 1);
        // The next blank tile may come only once the event loop has run, so the row count is
        // polled.
        QTRY_COMPARE(panel.model()->rowCount(), 5);
    }

    void iconDroppedImages()
    {
        QTemporaryDir dir;
        QPixmap picture(8, 8);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("Ann.Smith.png"))));
        // The suffix says PNG but the content is text. It must be skipped, so the file name alone
        // cannot decide what counts as a picture.
        QFile text(dir.filePath(QStringLiteral("notes.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not an image");
        text.close();
        IconPanel panel;
        panel.setEditable(true);
        QSignalSpy added(&panel, &FieldsPanel::itemAdded);
        panel.dropFiles({QFileInfo(dir.filePath(QStringLiteral("Ann.Smith.png"))), QFileInfo(text.fileName())});
        QCOMPARE(added.count(), 1);
        // Only the last suffix is taken off: a name cut at the first dot would be "Ann".
        QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("Ann.Smith"));
        // Dropping the same picture again adds nothing, as its name is already in the panel.
        panel.dropFiles({QFileInfo(dir.filePath(QStringLiteral("Ann.Smith.png")))});
        QCOMPARE(added.count(), 1);
    }
};

QTEST_MAIN(TestFieldPanels)
#include "tst_fieldpanels.moc"
