// The main window's template box filled from a metadata service that has
// templates: the list and the current template arrive after the window is built,
// and a template chosen in the box reaches the editors when it has loaded.

#include "clients/json/kelmapi.h"
#include "support/windowwait.h"
#include "logger/logger.h"
#include "support/httpstandin.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/metadataserviceadapter.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"
#include "windowsettings.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QSignalSpy>
#include <QTest>

using TestSupport::HttpStandIn;

namespace {

// One entry as the list route gives it: id, name and default flag, without the fields. The fields
// belong to the reply of the route for a single id.
QVariantMap basicDetails(int id, const QString &name, bool isDefault)
{
    return QVariantMap{ { "configuration_id", id }, { "name", name }, { "is_default", isDefault } };
}

// Copies the texts in box order, so that one comparison checks names, count and order together.
QStringList boxItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

const QString longName = QStringLiteral("Documentary logging, second unit");

} // namespace

class TestTemplateBox : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    HttpStandIn m_service;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
        // The reply is in id order, not by name, so the box passes only if it sorts: 3, 5, 8, 9
        // has to come out as 9, 8, 3, 5 behind "None".
        m_service.addRoute("GET", "/custom_metadata_configurations",
                           { HttpStandIn::json(QVariantList{ basicDetails(3, "News", false),
                                                             basicDetails(5, "Sport", true),
                                                             basicDetails(8, "Drama", false),
                                                             basicDetails(9, longName, false) }) });
        const QMap<int, QString> names{ { 3, "News" }, { 5, "Sport" }, { 8, "Drama" }, { 9, longName } };
        for (auto entry = names.cbegin(); entry != names.cend(); ++entry) {
            // A template added to the list above needs an entry in this map too, under the same
            // name. For key 3 the path is /custom_metadata_configurations/3.
            m_service.addRoute("GET", "/custom_metadata_configurations/" + QByteArray::number(entry.key()),
                               { HttpStandIn::json(QVariantMap{ { "configuration_id", entry.key() },
                                                                { "name", entry.value() },
                                                                { "fields", QVariantList() } }) });
        }
        m_service.addRoute("GET", "/custom_metadata_fields", { HttpStandIn::json(QVariantList()) });
        m_service.addRoute("GET", "/metadata/mappings", { HttpStandIn::json(QVariantList()) });
        // The port is read just below to point the client here, so the service has to be running
        // first.
        QVERIFY(m_service.start());
        Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
        KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), m_service.port(), 0);
        KelmAPI::instance()->setRetry(false);
        KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
    }

    void boxShowsTheServiceTemplatesAndFollowsTheChoice()
    {
        // Outlives the window, which is built and destroyed in the inner block; the service
        // pointer set below refers to this local object.
        Kelm::MetadataServiceAdapter adapter;
        Kelm::MetadataService::setInstance(&adapter);
        // Listens before the window exists, so the signal for the default template is caught
        // however early it comes.
        QSignalSpy editors(KelmSignals::instance(), &KelmSignals::signalTemplateChanged);
        {
            Logger window;
            auto *box = window.findChild<QComboBox *>(QStringLiteral("templateBox"));
            QVERIFY(box);
            // Shown before the list arrives, as a window is at start-up.
            window.show();
            QVERIFY(TestSupport::exposed(&window));
            QTRY_COMPARE_WITH_TIMEOUT(boxItems(box), (QStringList{ "None", longName, "Drama", "News", "Sport" }),
                                      10000);
            // The default template is current on a first run.
            QCOMPARE(box->currentText(), QStringLiteral("Sport"));
            QTRY_VERIFY_WITH_TIMEOUT(!editors.isEmpty(), 10000);
            QCOMPARE(editors.last().at(0).toInt(), 5);
            QCOMPARE(CustomUI::instance()->currentTemplate().id(), 5);

            // Without this the signal for template 5 would still be in the list and the wait below
            // would end at once.
            editors.clear();
            const int news = box->findText(QStringLiteral("News"));
            box->setCurrentIndex(news);
            // Qt emits activated for a user's choice, not for setCurrentIndex, so the test emits
            // it, with the index already in place.
            emit box->activated(news);
            QTRY_VERIFY_WITH_TIMEOUT(!editors.isEmpty(), 10000);
            QCOMPARE(editors.last().at(0).toInt(), 3);
            QCOMPARE(CustomUI::instance()->currentTemplate().id(), 3);
            QCOMPARE(box->currentText(), QStringLiteral("News"));

            // The choice is one undo step: undone, the template before it is back.
            QCOMPARE(KelmUndoStack::instance()->count(), 1);
            KelmUndoStack::instance()->undo();
            // The template may not be back as soon as undo returns, so the id is waited for: 3
            // back to 5 here, then 5 to 3 after the redo.
            QTRY_COMPARE_WITH_TIMEOUT(CustomUI::instance()->currentTemplate().id(), 5, 10000);
            QCOMPARE(box->currentText(), QStringLiteral("Sport"));
            KelmUndoStack::instance()->redo();
            QTRY_COMPARE_WITH_TIMEOUT(CustomUI::instance()->currentTemplate().id(), 3, 10000);

            // "None" leaves no template current.
            editors.clear();
            // Index 0 is "None", the first item of the list compared above.
            box->setCurrentIndex(0);
            emit box->activated(0);
            QTRY_VERIFY_WITH_TIMEOUT(!editors.isEmpty(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!CustomUI::instance()->currentTemplate().isValid(), 10000);
            QCOMPARE(box->currentText(), QStringLiteral("None"));
            box->setCurrentIndex(news);
            emit box->activated(news);
            QTRY_COMPARE_WITH_TIMEOUT(CustomUI::instance()->currentTemplate().id(), 3, 10000);
            // The stack is shared and outlasts this window, so the steps made here are dropped
            // while the window still stands.
            KelmUndoStack::instance()->clear();

            // The longest name is read whole once chosen, not cut to the width
            // the box had before the templates came.
            const int longest = box->findText(longName);
            box->setCurrentIndex(longest);
            QStyleOptionComboBox option;
            // QComboBox keeps its own filling of the option protected, so the option is built here
            // from the box's public state.
            option.initFrom(box);
            option.currentText = longName;
            // Measures the text area alone: the box's full width also covers the frame and the
            // arrow, and could pass with the name cut.
            QTRY_VERIFY_WITH_TIMEOUT(box->style()
                                             ->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, box)
                                             .width()
                                         >= box->fontMetrics().horizontalAdvance(longName),
                                     10000);
        }
        // The window is gone and the adapter is about to be; the shared pointer must not be left
        // on it.
        Kelm::MetadataService::setInstance(nullptr);
    }
};

QTEST_MAIN(TestTemplateBox)
#include "tst_templatebox.moc"
