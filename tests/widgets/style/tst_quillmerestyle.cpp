// The application style: palette, metrics, the slider handle, frames and tree
// branches by pixel probes, the tab close icon, and embedded fonts loaded once.

#include "widgets/style/quillmerestyle.h"

#include "support/messagelog.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTreeView>

// Most tests ask a QuillmereStyle made on the spot, without installing it, and compare its answers
// or the pixels it paints. applicationStyleSheet is the exception: it installs the style and the
// sheet on the application, and cleanup() takes the sheet off again.
class TestQuillmereStyle : public QObject
{
    Q_OBJECT

private:
    // Which widget gets the property in applicationStyleSheet. For HeldEditor the property is set
    // on a stacked widget, and the colour is read from the line edit inside it.
    enum Marked { Message, Editor, HeldEditor };

    // Paints one element into a fresh image and returns it for pixel probes. The image starts
    // white, so a pixel that is still white was not painted or was painted white. The option is a
    // plain QStyleOption with only a rectangle and a state, so the style has to manage without the
    // richer option types.
    QImage primitive(QStyle::PrimitiveElement element, QStyle::State state, const QWidget *widget, QSize size = {20, 20})
    {
        QuillmereStyle style;
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOption option;
        option.rect = image.rect();
        option.state = state;
        style.drawPrimitive(element, &option, &painter, widget);
        // Painting has to end before the image is handed out, as the painter still refers to it.
        painter.end();
        return image;
    }

private slots:
    void palette()
    {
        const QPalette p = QuillmereStyle::applicationPalette();
        QCOMPARE(p.color(QPalette::Active, QPalette::Window), QColor(38, 43, 50));
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Text), QColor(64, 72, 81));
        QCOMPARE(p.color(QPalette::Inactive, QPalette::ButtonText), QColor(140, 148, 157));
        // Disabled window text stays white, unlike disabled Text above, which is darkened.
        QCOMPARE(p.color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::white));
    }

    void metrics()
    {
        QuillmereStyle style;
        QCOMPARE(style.pixelMetric(QStyle::PM_SplitterWidth), 3);
        QCOMPARE(style.pixelMetric(QStyle::PM_SliderThickness), 19);
        // The space available is asked for while the option's rectangle is still empty, so 21 does
        // not depend on the slider's length. The rectangle and range are filled in below for the
        // handle, whose position does need them.
        QStyleOptionSlider slider;
        slider.tickPosition = QSlider::TicksBothSides;
        QCOMPARE(style.pixelMetric(QStyle::PM_SliderSpaceAvailable, &slider), 21);
        QCOMPARE(style.styleHint(QStyle::SH_EtchDisabledText), 0);

        slider.rect = QRect(0, 0, 200, 40);
        slider.orientation = Qt::Horizontal;
        slider.minimum = 0;
        slider.maximum = 100;
        const QRect handle = style.subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderHandle);
        QCOMPARE(handle.size(), QSize(16, 19));
        // The rectangle covers rows 0 to 39, whose integer centre is 19. Half the handle's 19
        // pixels is 9 in integer division, so the top is expected at 10.
        QCOMPARE(handle.top(), 19 - 19 / 2); // centre 19; ticks on both sides shift by offset - offset
    }

    void frames()
    {
        QFrame frame;
        // The same element and state give different colours with a QFrame and with no widget at
        // all. The null case also shows that the style does not depend on having a widget. The
        // focus rectangle must leave the white ground as it was.
        QCOMPARE(primitive(QStyle::PE_Frame, QStyle::State_Sunken, &frame).pixel(10, 10), qRgb(0x16, 0x1b, 0x21));
        QCOMPARE(primitive(QStyle::PE_Frame, QStyle::State_Sunken, nullptr).pixel(10, 10), qRgb(0, 0, 0));
        QCOMPARE(primitive(QStyle::PE_FrameFocusRect, QStyle::State_None, nullptr).pixel(10, 10), qRgb(255, 255, 255));
    }

    void highlightedAndSelectedBranch()
    {
        // The selected state is combined with State_ReadOnly here, and the pair must give the
        // highlighted look.
        const QImage image = primitive(QStyle::PE_IndicatorBranch,
                                       QStyle::State_ReadOnly | QStyle::State_Selected, nullptr, QSize(20, 20));
        const QRgb middle = image.pixel(3, 10);
        QCOMPARE(qRed(middle), 0xff); // the bright highlight gradient
        // Rows 0 and 19 are the first and last of the 20-pixel tile, so an edge line drawn one
        // pixel off would fail here.
        QCOMPARE(image.pixel(10, 0), qRgb(0xd3, 0x4f, 0x00));
        QCOMPARE(image.pixel(10, 19), qRgb(0xbc, 0x47, 0x00));
    }

    void tabClose()
    {
        QuillmereStyle style;
        QImage enabled(20, 20, QImage::Format_ARGB32);
        // Starting transparent means that any alpha above zero in the middle comes from the icon.
        // The second image is a copy that shares its data until the first painter writes to one of
        // them.
        enabled.fill(Qt::transparent);
        QImage disabled = enabled;
        QStyleOption option;
        option.rect = enabled.rect();
        option.state = QStyle::State_Enabled;
        {
            // The inner scope destroys the painter, which ends the painting before the pixels are
            // read.
            QPainter p(&enabled);
            style.drawPrimitive(QStyle::PE_IndicatorTabClose, &option, &p, nullptr);
        }
        option.state = QStyle::State_None;
        {
            QPainter p(&disabled);
            style.drawPrimitive(QStyle::PE_IndicatorTabClose, &option, &p, nullptr);
        }
        QVERIFY(qAlpha(enabled.pixel(10, 10)) > 0);
        QVERIFY(enabled.pixel(10, 10) != disabled.pixel(10, 10));
    }

    void embeddedFonts()
    {
        const int before = QFontDatabase().families().size();
        const QFont first = QuillmereStyle::embeddedFont(QStringLiteral("helvetica"));
        // Counted between the two calls: the second request for the same font must leave the
        // number of families as it is. Against the count before the first call the check is merely
        // "not fewer", since the family may already be known to the font database.
        const int after = QFontDatabase().families().size();
        const QFont second = QuillmereStyle::embeddedFont(QStringLiteral("helvetica"));
        QCOMPARE(first.family(), second.family());
        QVERIFY(first.family().contains(QStringLiteral("Liberation")));
        QCOMPARE(QFontDatabase().families().size(), after);
        QVERIFY(after >= before);
        TestSupport::MessageLog log;
        // An unknown name falls back to the default font and leaves a warning. The log is made
        // just before the call, after the successful requests.
        QCOMPARE(QuillmereStyle::embeddedFont(QStringLiteral("nope")), QFont());
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("No font resource for:")));
    }

    void polishedWidgets()
    {
        QuillmereStyle style;
        QTreeView tree;
        style.polish(&tree);
        QCOMPARE(tree.indentation(), 12);
        QCOMPARE(tree.palette().color(QPalette::Base), QColor(14, 18, 22));
        // A plain widget must come out of polish() with the font it had, so the tree's special
        // treatment does not spread to other widgets.
        QWidget plain;
        const QFont font = plain.font();
        style.polish(&plain);
        QCOMPARE(plain.font(), font);
        // Qt leaves the values from SP_CustomBase upwards to styles for pixmaps of their own; the
        // cast is needed because the sum is an int.
        QVERIFY(!style.standardPixmap(QStyle::StandardPixmap(QStyle::SP_CustomBase + 9)).isNull());
    }

    // The sheet installed at start-up over this style: push buttons follow the
    // pointer (an image button shows its hover picture only then), and a state a
    // widget announces by property (a message that is an error, a required field
    // left empty) looks different from the plain one, and back again when cleared.
    void applicationStyleSheet_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QPalette::ColorRole>("role");
        // The role names the colour that must change: the text colour for a message, the
        // background for an editor.
        QTest::newRow("error message") << int(Message) << QByteArray("error") << QPalette::WindowText;
        QTest::newRow("required field left empty") << int(Editor) << QByteArray("attention") << QPalette::Base;
        QTest::newRow("required field, on its holder") << int(HeldEditor) << QByteArray("attention") << QPalette::Base;
    }

    void applicationStyleSheet()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, property);
        QFETCH(QPalette::ColorRole, role);

        // The application takes ownership of the style, so it is not deleted here. It goes in
        // before the sheet, which is laid over it.
        QApplication::setStyle(new QuillmereStyle);
        QFile sheet(QStringLiteral(":/style/style"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        // With an empty sheet the colour checks below would have nothing to test, so this fails
        // early with a clearer cause.
        QVERIFY(!qApp->styleSheet().trimmed().isEmpty());

        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *button = new QPushButton(QStringLiteral("OK"));
        layout->addWidget(button);
        // The property is set on one widget and the colour read from the other. They are the same
        // object except for HeldEditor, where the mark on the holder must reach the editor inside.
        QWidget *marked = nullptr;
        QWidget *seen = nullptr;
        if (kind == Message) {
            marked = seen = new QLabel(QStringLiteral("Wrong password"));
        } else if (kind == Editor) {
            marked = seen = new QLineEdit;
        } else {
            marked = new QStackedWidget;
            seen = new QLineEdit;
            static_cast<QStackedWidget *>(marked)->addWidget(seen);
        }
        layout->addWidget(marked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Hover tracking must be on once the window is shown; without it the button would not be
        // repainted as the pointer enters and leaves.
        QVERIFY(button->testAttribute(Qt::WA_Hover));

        // The widgets re-read the sheet the way their owners make them: the
        // property, then a style sheet of their own that matches nothing.
        const QColor plain = seen->palette().color(role);
        // Changing a dynamic property does not make Qt evaluate the sheet again. Setting a sheet
        // on the widget does, even when its text is the same as before, as in the second round
        // below.
        marked->setProperty(property.constData(), true);
        marked->setStyleSheet(QStringLiteral("foo"));
        QVERIFY2(seen->palette().color(role) != plain, qPrintable(plain.name()));
        marked->setProperty(property.constData(), false);
        marked->setStyleSheet(QStringLiteral("foo"));
        QCOMPARE(seen->palette().color(role), plain);
    }

    // Runs after each test function and data row. The sheet belongs to the application and would
    // otherwise colour the widgets of later tests.
    void cleanup() { qApp->setStyleSheet(QString()); }
};

QTEST_MAIN(TestQuillmereStyle)
#include "tst_quillmerestyle.moc"
