// Renders the main panels, the splash screen and the user dialog in a real X
// session (Xvfb) with the application style, and keeps them as PNG files under
// the build folder for people to look at. Each window must come up, paint and
// show more than one colour.

#include "widgets/buttonpanel.h"
#include "support/windowwait.h"
#include "widgets/customui/customfield.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/customuistackedwidget.h"
#include "widgets/customui/customuiwidget.h"
#include "widgets/iconpanel.h"
#include "widgets/splashscreen.h"
#include "widgets/style/quillmerestyle.h"
#include "widgets/userdetailsdialog.h"

#include "fakemetadataservice.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QSet>
#include <QTest>

namespace {

// A name such as "icon_panel" becomes KELM_BINARY_DIR/screenshots/icon_panel.png. A second run
// writes to the same paths again.
QString shotPath(const QString &name)
{
    // KELM_BINARY_DIR must be a quoted string macro, because it is joined to the folder name at
    // compile time.
    const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
    // mkpath() creates missing parent folders and also succeeds when the folder is there already,
    // so each shot can call it.
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Samples every third pixel in both directions and counts the distinct values: a 420 by 300 image
// gives 140 x 100 = 14000 samples. A null image has no rows and gives 0.
int colours(const QImage &image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

} // namespace

class Screenshots : public QObject
{
    Q_OBJECT

private:
    // Shows the widget, grabs it and saves the picture. A failed check returns from this function
    // only, so splash() still reaches its finish() call.
    void shoot(QWidget &widget, const QString &name)
    {
        widget.show();
        QVERIFY(TestSupport::exposed(&widget));
        // Layout and paint events still in the queue are handled before the grab.
        QCoreApplication::processEvents();
        const QImage image = widget.grab().toImage();
        // Saved before the colours are counted, so a picture that fails the count is still there
        // to look at.
        QVERIFY(image.save(shotPath(name)));
        // At least four sampled colours are needed; a window filled with its background alone
        // gives 1.
        QVERIFY2(colours(image) > 3, qPrintable(name));
    }

private slots:
    void initTestCase()
    {
        // Under another platform plugin, such as offscreen, the run stops here: Qt Test runs no
        // test function after a failed initTestCase().
        QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
        // The application takes ownership of the style. The palette is set after it, because
        // setStyle() can install the style's own standard palette.
        qApp->setStyle(new QuillmereStyle);
        qApp->setPalette(QuillmereStyle::applicationPalette());
        qApp->setFont(QuillmereStyle::embeddedFont(QStringLiteral("helvetica")));
    }

    void buttonPanel()
    {
        ButtonPanel panel;
        panel.setTitle(QStringLiteral("Shot type"));
        panel.setItems({"Wide", "Medium", "Close-up", "Cutaway", "Interview"}, {});
        panel.setSelected({"Medium"});
        shoot(panel, QStringLiteral("button_panel"));
    }

    void iconPanel()
    {
        IconPanel panel;
        QPixmap red(60, 45);
        red.fill(QColor(160, 40, 30));
        // Only the first entry has a picture; the two null pixmaps cover entries without one.
        panel.setItems({"Ann Smith", "Bob", "Cara"}, {red, QPixmap(), QPixmap()});
        panel.setSelected({"Bob"});
        shoot(panel, QStringLiteral("icon_panel"));
    }

    void fieldStacks()
    {
        QWidget form;
        auto layout = new QFormLayout(&form);
        // The type is a plain int because it holds both QMetaType ids and the widget's own
        // FileSizeType.
        struct Row
        {
            const char *label;
            int type;
            QVariant value;
        };
        // The frame count does not fit in 32 bits, and the size is 3 x 1024 x 1024 bytes.
        const QList<Row> rows = {
            {"Comment", QMetaType::QString, QStringLiteral("A long comment about the scene")},
            {"Frames", QMetaType::LongLong, 5000000000LL},
            {"Shot on", QMetaType::QDate, QDate(2023, 4, 5)},
            {"Link", QMetaType::QUrl, QStringLiteral("example.org")},
            {"Size", CustomUIWidget::FileSizeType, qulonglong(3145728)},
            {"Approved", QMetaType::Bool, true},
            {"Colour", QMetaType::QColor, QColor(Qt::blue)},
        };
        for (const Row &row : rows) {
            CustomUIStackedWidget *stack = CustomUI::createStackedWidget(row.type);
            QVERIFY(stack);
            stack->setValue(row.value);
            // The layout belongs to the form, so addRow() makes the stack a child of the form,
            // which deletes it.
            layout->addRow(QString::fromLatin1(row.label), stack);
        }
        form.resize(420, 300);
        shoot(form, QStringLiteral("custom_fields"));
    }

    void splash()
    {
        SplashScreen *splash = SplashScreen::instance();
        SplashScreen::setVersion(QStringLiteral("2023.1"));
        SplashScreen::setBuild(QStringLiteral("local"));
        SplashScreen::setReleaseType(QStringLiteral("beta"));
        SplashScreen::setExpectedDuration(3000);
        // Elapsed time is set by hand to 1500 of the expected 3000, so the picture shows the
        // half-way state however fast the test runs.
        splash->setElapsedForTest(1500);
        SplashScreen::setMessage(QStringLiteral("Initializing Database connections..."));
        SplashScreen::addError(QStringLiteral("settings: no connection"));
        shoot(*splash, QStringLiteral("splash"));
        // The splash is a shared instance and not a local object, so it is ended explicitly here.
        SplashScreen::finish();
    }

    void userDialog()
    {
        // Declared before the dialog and so destroyed after it.
        FakeMetadataService service;
        Kelm::UserData user;
        user.fromJSON(QVariantMap{{"user_id", 3}, {"username", "ann"}, {"fullname", "Ann Smith"},
                                  {"email", "ann@example.org"}, {"status", "Logging"}});
        UserDetailsDialog dialog;
        dialog.setUser(user);
        shoot(dialog, QStringLiteral("user_dialog"));
    }
};

QTEST_MAIN(Screenshots)
#include "screenshots.moc"
