// The project browser on a real display, kept as a picture for people to look
// at: the chosen project's folders first, opened, with their entries.

#include "projectfixtures.h"
#include "projectservice.h"
#include "projects/projectbrowser.h"
#include "projects/projectview.h"
#include "projects/sequencebrowser.h"
#include "projects/sequencemodel.h"
#include "projects/sequenceview.h"
#include "support/xvfbdisplay.h"

#include "data/userdata.h"
#include "media/aspectratio.h"
#include "session/adminserver.h"
#include "util/settings.h"

#include <QDir>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QPainter>
#include <QtTest>

class TestProjectScreenshots : public QObject
{
    Q_OBJECT

private slots:
    // The rights checks made the process's admin connection: it ends while Qt still runs.
    void cleanupTestCase() { Admin::Server::instance()->shutdown(); }

    void browserWithATree_data()
    {
        // The id of the folder whose listing is spoilt; 0 spoils none.
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("picture");
        QTest::newRow("all read") << 0 << "project-browser.png";
        // Its row says so, beside the folders that were read.
        QTest::newRow("a folder that could not be read") << 11 << "project-browser-unread-folder.png";
    }

    void browserWithATree()
    {
        QFETCH(int, unread);
        QFETCH(QString, picture);
        // Declared before the browser, so it outlives it and can answer until the browser is gone.
        ProjectFixtures::MetadataService service;
        QVERIFY(service.start());
        ProjectFixtures::pointKelmAPIAt(service.port());
        KelmAPI::instance()->setRetry(true);
        // The listing becomes a map where a list is expected. It has to be set before the browser
        // exists, as the browser starts to load by itself.
        if (unread > 0)
            service.setListing(unread, TestSupport::HttpStandIn::json(QVariantMap{ { "unexpected", true } }));
        Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
        ProjectBrowser browser;
        // Connected before the browser is shown and events run, so the first choice of a project
        // is counted.
        QSignalSpy chosen(&browser, &ProjectBrowser::projectChosen);
        browser.resize(360, 420);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        auto *view = browser.findChild<ProjectView *>();
        QVERIFY(view);
        // The projects are listed from the service's answer, which comes later.
        QTRY_COMPARE(chosen.count(), 1);
        // Works on the rows that are there at this moment. Rows of deeper levels arrive later, so
        // the call is repeated after each wait.
        view->expandAll();
        // The top level of the project has three rows: two folders and one entry.
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) >= 3);
        view->expandAll();
        // The sort model's indexes change as rows arrive: looked up anew each time.
        QTRY_VERIFY(view->model()->rowCount(ProjectFixtures::child(*view->model(), view->rootIndex(), "Shots")) >= 2);
        // The row gets this name only after its listing has failed, so the picture must not be
        // taken earlier.
        if (unread > 0)
            QTRY_VERIFY(ProjectFixtures::child(*view->model(), view->rootIndex(), "Other (could not be read)").isValid());
        view->expandAll();
        // Every level opened has arrived or failed.
        auto *model = qobject_cast<ProjectModel *>(qobject_cast<QSortFilterProxyModel *>(view->model())->sourceModel());
        QVERIFY(model);
        // Reading is done by the source model, so that is the one to wait for, not the sort model
        // the view shows.
        QVERIFY(ProjectFixtures::settle(*model));
        QCoreApplication::processEvents();
        const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
        // Succeeds if the directory is already there. A picture from an earlier run is
        // overwritten.
        QDir().mkpath(dir);
        QVERIFY(browser.grab().toImage().save(dir + QLatin1Char('/') + picture));
    }

    // A sequence of five shots with their pictures, at 16:9, one selected.
    void sequenceBrowserWithEntries()
    {
        // Set before the browser is made, so the ratio is in force when it lays out its rows.
        Settings::instance()->setValue(
            Settings::Key("playback/display-aspect-ratio"),
            QVariant::fromValue(Media::AspectRatio(16, 9, Media::AspectRatio::DisplayAspectRatio)),
            Settings::SessionStore);
        const Media::FrameRate rate(25, 1, false);
        Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
        const QStringList names{ "Harbour wide", "Crane lift", "Interview: pilot", "Cutaway hands", "Sunset tail" };
        for (int i = 0; i < names.size(); ++i) {
            // 320 by 180 is 16:9, the same ratio as the setting above.
            QImage picture(320, 180, QImage::Format_RGB32);
            QPainter painter(&picture);
            QLinearGradient gradient(0, 0, 320, 180);
            // The hue moves on by 60 for each shot, so the five are easy to tell apart. The last
            // gradient runs from 240 to 270, within the 0 to 359 that fromHsv() accepts.
            gradient.setColorAt(0, QColor::fromHsv(i * 60, 160, 200));
            gradient.setColorAt(1, QColor::fromHsv(i * 60 + 30, 200, 80));
            painter.fillRect(picture.rect(), gradient);
            painter.setPen(Qt::white);
            painter.setFont(QFont(QStringLiteral("Sans"), 28, QFont::Bold));
            painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(i + 1));
            // Painting has to end before the picture is handed to the entry, since copies of a
            // QImage share their pixels.
            painter.end();
            // Each shot starts at its own timecode and its out point lies 249 frames later.
            // Counting both ends, that is 250 frames, or 10 seconds at 25 frames a second.
            const Media::Timecode in(10, i, 0, 0, rate);
            sequence->insertEntry(Kelm::SequenceEntry(Kelm::ClipPtr(), in, Media::Timecode::fromFrames(in.frames() + 249, rate),
                                                      names.at(i), picture, QString()),
                                  -1);
        }
        SequenceBrowser browser;
        browser.setSequence(sequence);
        browser.resize(640, 520);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        browser.view()->setColumnWidth(SequenceModel::ThumbnailColumn, 176);
        // Rows count from 0, so this selects the third shot, "Interview: pilot".
        browser.view()->selectRow(2);
        // The pictures reach the table from a worker thread.
        const QAbstractItemModel *model = browser.view()->model();
        for (int row = 0; row < names.size(); ++row) {
            const QModelIndex cell = model->index(row, SequenceModel::ThumbnailColumn);
            // The wait runs the event loop, which lets pictures finished by the worker be
            // delivered. Every row is checked, so none is grabbed without its picture.
            QTRY_VERIFY(!cell.data(Qt::DecorationRole).value<QImage>().isNull());
        }
        QCoreApplication::processEvents();
        // Checks the row height in numbers, as nothing compares the saved picture.
        QCOMPARE(browser.view()->verticalHeader()->sectionSize(0), 90);
        const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        QVERIFY(browser.grab().toImage().save(dir + QStringLiteral("/sequence-browser.png")));
    }
};

// Takes the place of QTEST_MAIN: runOnDisplay() runs the test class, and its result becomes the
// exit code.
int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestProjectScreenshots>(argc, argv);
}
#include "tst_projectscreenshots.moc"
