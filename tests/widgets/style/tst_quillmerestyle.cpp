// The application style: palette, metrics, the slider handle, frames and tree
// branches by pixel probes, the tab close icon, and embedded fonts loaded once.

#include "widgets/style/quillmerestyle.h"

#include "support/messagelog.h"

#include <QFontDatabase>
#include <QFrame>
#include <QPainter>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTreeView>

class TestQuillmereStyle : public QObject
{
    Q_OBJECT

private:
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
        QCOMPARE(p.color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::white));
    }

    void metrics()
    {
        QuillmereStyle style;
        QCOMPARE(style.pixelMetric(QStyle::PM_SplitterWidth), 3);
        QCOMPARE(style.pixelMetric(QStyle::PM_SliderThickness), 19);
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
        QCOMPARE(handle.top(), 19 - 19 / 2); // centre 19; ticks on both sides shift by offset - offset
    }

    void frames()
    {
        QFrame frame;
        QCOMPARE(primitive(QStyle::PE_Frame, QStyle::State_Sunken, &frame).pixel(10, 10), qRgb(0x16, 0x1b, 0x21));
        QCOMPARE(primitive(QStyle::PE_Frame, QStyle::State_Sunken, nullptr).pixel(10, 10), qRgb(0, 0, 0));
        QCOMPARE(primitive(QStyle::PE_FrameFocusRect, QStyle::State_None, nullptr).pixel(10, 10), qRgb(255, 255, 255));
    }

    void highlightedAndSelectedBranch()
    {
        const QImage image = primitive(QStyle::PE_IndicatorBranch,
                                       QStyle::State_ReadOnly | QStyle::State_Selected, nullptr, QSize(20, 20));
        const QRgb middle = image.pixel(3, 10);
        QCOMPARE(qRed(middle), 0xff); // the bright highlight gradient
        QCOMPARE(image.pixel(10, 0), qRgb(0xd3, 0x4f, 0x00));
        QCOMPARE(image.pixel(10, 19), qRgb(0xbc, 0x47, 0x00));
    }

    void tabClose()
    {
        QuillmereStyle style;
        QImage enabled(20, 20, QImage::Format_ARGB32);
        enabled.fill(Qt::transparent);
        QImage disabled = enabled;
        QStyleOption option;
        option.rect = enabled.rect();
        option.state = QStyle::State_Enabled;
        {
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
        const int after = QFontDatabase().families().size();
        const QFont second = QuillmereStyle::embeddedFont(QStringLiteral("helvetica"));
        QCOMPARE(first.family(), second.family());
        QVERIFY(first.family().contains(QStringLiteral("Liberation")));
        QCOMPARE(QFontDatabase().families().size(), after);
        QVERIFY(after >= before);
        TestSupport::MessageLog log;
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
        QWidget plain;
        const QFont font = plain.font();
        style.polish(&plain);
        QCOMPARE(plain.font(), font);
        QVERIFY(!style.standardPixmap(QStyle::StandardPixmap(QStyle::SP_CustomBase + 9)).isNull());
    }
};

QTEST_MAIN(TestQuillmereStyle)
#include "tst_quillmerestyle.moc"
