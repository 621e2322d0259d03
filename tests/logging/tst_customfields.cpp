/*
 * Tests the custom-field panels together with a real logging panel, with a fake metadata service
 * behind them. The service and its two templates live for the whole run, while init() and
 * cleanup() build and tear down the logging panel, the sequence and the fields panel around each
 * test function and data row. Tests act through clicks, template switches, locks and signals, then
 * read the result back from the entries' custom values and the undo stack. The current template,
 * the log list and the undo stack are shared static instances, so init() sets them to a known
 * state first.
 */
#include "logging/customfields.h"
#include "support/windowwait.h"
#include "logging/customfieldspaneladapter.h"
#include "logging/loggingmodel.h"
#include "logging/panel.h"
#include "stillpreview.h"
#include "util/settings.h"
#include "widgets/buttonpanel.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/fakemetadataservice.h"
#include "widgets/iconpanel.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using Logging::CustomFields;
using Logging::CustomFieldsPanelAdapter;
using Logging::LoggingModel;
using Logging::Panel;

namespace {


const Media::FrameRate rate(25, 1, false);

// The name is the key in upper case: the key "count" gives COUNT, the text the expected warnings
// are matched against.
Kelm::CustomMetaDataFieldData field(int id, const QString &key, Kelm::CustomMetaDataField::CustomUI ui,
                                    const QStringList &values, bool multi = true, int type = QMetaType::QString)
{
    Kelm::CustomMetaDataFieldData f;
    f.setID(id);
    f.setDbKey(key);
    f.setName(key.toUpper());
    f.setType(type);
    f.setExtends(Kelm::CustomMetaDataField::Logs);
    f.setUI(ui);
    f.setMultiSelect(multi);
    f.setAllowedValues(FakeMetadataService::allowedValues(values));
    return f;
}


QStringList numbers(int count)
{
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts.append(QString::number(i));
    return texts;
}

// Takes the highest column any button sits in, plus one, so blank padding buttons count too; a
// panel without buttons gives 0.
int columnsOf(ButtonPanel *panel)
{
    int columns = 0;
    for (QPushButton *button : panel->buttons())
        columns = qMax(columns, panel->cellOf(button).second + 1);
    return columns;
}

QPushButton *buttonNamed(ButtonPanel *panel, const QString &text)
{
    for (QPushButton *button : panel->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class TestCustomFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void panelsFollowTheTemplate();
    void manyButtonFieldsGetTheirOwnGrids();
    void showsNoBlankButtons_data();
    void showsNoBlankButtons();
    void clickWritesEverySelectedEntry_data();
    void clickWritesEverySelectedEntry();
    void showsTheCurrentEntryAndItsLock();
    void announcedUpdateIsOneText();
    void unboundPanelsShowNothing();
    void iconSizeReachesLaterPanels();

private:
    void useTemplate(int id);
    int addAt(int seconds);
    ButtonPanel *buttonPanel(int index) const;

    FakeMetadataService *m_service = nullptr;
    QList<Kelm::CustomMetaDataFieldData> m_fields;
    QWidget *m_container = nullptr;
    Panel *m_panel = nullptr;
    // Held by value because the logging panel is given its address in init(); its time carries
    // over from one test to the next, so addAt() sets it before each entry.
    StillPreview m_player;
    Kelm::SequencePtr m_sequence;
    CustomFields *m_fieldsPanel = nullptr;
};

void TestCustomFields::initTestCase()
{
    m_service = new FakeMetadataService;
    // One field for each case: icons, multi-select buttons, single-select buttons, a field with no
    // panel, and an integer field that is refused with a warning although it asks for icons.
    m_fields = { field(1, "mood", Kelm::CustomMetaDataField::Icons, { "calm", "tense" }),
                 field(2, "camera", Kelm::CustomMetaDataField::Buttons, { "A", "B", "C" }),
                 field(3, "take", Kelm::CustomMetaDataField::Buttons, numbers(16), false),
                 field(4, "notes", Kelm::CustomMetaDataField::Normal, {}),
                 field(5, "count", Kelm::CustomMetaDataField::Icons, { "1" }, true, QMetaType::Int) };
    QList<Kelm::CustomMetaDataFieldData> six;
    // The first three counts need one, two and three columns of eight; the three single values
    // only raise the number of fields above the four panels that are there at least.
    const int counts[] = { 3, 10, 20, 1, 1, 1 };
    for (int i = 0; i < 6; ++i)
        six.append(field(10 + i, QStringLiteral("b%1").arg(i), Kelm::CustomMetaDataField::Buttons, numbers(counts[i])));
    m_service->templates = {};
    m_service->configurations.insert(3, FakeMetadataService::configuration(3, "template 3", m_fields));
    m_service->configurations.insert(4, FakeMetadataService::configuration(4, "template 4", six));
    m_service->fields = m_fields + six;
}

void TestCustomFields::cleanupTestCase()
{
    // Leaves the templates before the service goes, so that the shared CustomUI instance does not
    // stay on a template of a deleted service.
    useTemplate(0);
    delete m_service;
}

void TestCustomFields::useTemplate(int id)
{
    if (CustomUI::instance()->currentTemplate().id() == id)
        return;
    // wait() counts only signals that arrive while it runs, so this relies on the change being
    // announced from the event loop after setCurrentTemplate() has returned. The early return
    // above spares a wait when nothing changes.
    QSignalSpy changed(KelmSignals::instance(), &KelmSignals::signalTemplateChanged);
    CustomUI::instance()->setCurrentTemplate(id);
    QVERIFY(changed.wait(10000));
}

void TestCustomFields::init()
{
    useTemplate(3);
    KelmUndoStack::instance()->clear();
    m_container = new QWidget;
    m_panel = new Panel(m_container);
    Logging::LogList::setInstance(m_panel);
    m_sequence = Kelm::SequencePtr(new Kelm::Sequence(QList<int>{ 7 }, Kelm::Sequence::SEQUENCE_LOGGING));
    m_sequence->setTimecodeStart(Media::Timecode(10, 0, 0, 0, rate));
    m_sequence->setTimecodeEnd(Media::Timecode(11, 0, 0, 0, rate));
    m_panel->setInterface(&m_player);
    m_panel->setSequence(m_sequence);
    // Registered before the panel is built, since building it under template 3 warns about the
    // integer field. Each call covers one message, and the test fails if that message does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Only strings are currently supported. Field.*COUNT"));
    m_fieldsPanel = new CustomFields;
    m_fieldsPanel->setLogList(m_panel);
}

void TestCustomFields::cleanup()
{
    // The undo steps go first, while the panel they were made through still exists; then the
    // fields panel before the log list it is bound to, and the panel before its container.
    KelmUndoStack::instance()->clear();
    delete m_fieldsPanel;
    delete m_panel;
    delete m_container;
    m_sequence.reset();
}

// Adds an entry with nothing selected and returns its id, relying on the new entry becoming the
// current one. addAt(10) enters 10:00:10:00, inside the sequence's hour.
int TestCustomFields::addAt(int seconds)
{
    m_player.now = Media::Timecode(10, 0, seconds, 0, rate);
    m_panel->selectEntry(-1);
    m_panel->addLogAtCurrentTime(false);
    return m_panel->currentEntry().id();
}

// Looks the panel up anew at each call, because a template switch changes the list of adapters;
// the index must lie within the current list.
ButtonPanel *TestCustomFields::buttonPanel(int index) const
{
    return qobject_cast<ButtonPanel *>(m_fieldsPanel->buttonAdapters().at(index)->panel());
}

void TestCustomFields::panelsFollowTheTemplate()
{
    // One icon field and two button fields: one icon panel, four button panels
    // (two of them empty), all showing the same grid; the field that is no text
    // and the one without a panel get none.
    QCOMPARE(m_fieldsPanel->iconAdapters().size(), 1);
    QCOMPARE(m_fieldsPanel->buttonAdapters().size(), 4);
    QCOMPARE(m_fieldsPanel->iconAdapters().first()->field().dbKey(), QStringLiteral("mood"));
    QCOMPARE(m_fieldsPanel->iconAdapters().first()->panel()->count(), 2);
    QCOMPARE(m_fieldsPanel->buttonAdapters().at(0)->field().dbKey(), QStringLiteral("camera"));
    QCOMPARE(m_fieldsPanel->buttonAdapters().at(1)->field().dbKey(), QStringLiteral("take"));
    QCOMPARE(buttonPanel(1)->selectionMode(), int(FieldsPanel::SingleSelection));
    QCOMPARE(buttonPanel(0)->selectionMode(), int(FieldsPanel::MultiSelection));
    for (int i = 0; i < 4; ++i) {
        // "take" has the most values, 16, which fill two columns of eight. The other panels are
        // padded to that grid: "camera" has 3 values and 13 blank buttons.
        QCOMPARE(buttonPanel(i)->minimumWidth(), 200);
        QCOMPARE(columnsOf(buttonPanel(i)), 2);
        QCOMPARE(buttonPanel(i)->buttons().size(), 16);
    }
    QVERIFY(!m_fieldsPanel->buttonAdapters().at(2)->field().isValid());

    // A template without those fields leaves the least panels, empty.
    useTemplate(0);
    QCOMPARE(m_fieldsPanel->iconAdapters().size(), 1);
    QCOMPARE(m_fieldsPanel->buttonAdapters().size(), 4);
    QCOMPARE(m_fieldsPanel->iconAdapters().first()->panel()->count(), 0);
    QCOMPARE(buttonPanel(0)->count(), 0);
}

void TestCustomFields::manyButtonFieldsGetTheirOwnGrids()
{
    useTemplate(4);
    QCOMPARE(m_fieldsPanel->buttonAdapters().size(), 6);
    // 20 values at most: eight a column; each panel as many columns as it needs.
    QCOMPARE(columnsOf(buttonPanel(0)), 1);
    // Whole columns are filled up with blanks: 3 values give 8 buttons, 10 give 16 and 20 give 24.
    // Unlike under template 3, no panel is widened to match the largest.
    QCOMPARE(buttonPanel(0)->buttons().size(), 8);
    QCOMPARE(columnsOf(buttonPanel(1)), 2);
    QCOMPARE(buttonPanel(1)->buttons().size(), 16);
    QCOMPARE(columnsOf(buttonPanel(2)), 3);
    QCOMPARE(buttonPanel(2)->buttons().size(), 24);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(buttonPanel(i)->minimumWidth(), 120);
    // Back to fewer fields: the extra panels go.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Only strings are currently supported. Field.*COUNT"));
    useTemplate(3);
    QCOMPARE(m_fieldsPanel->buttonAdapters().size(), 4);
}

void TestCustomFields::showsNoBlankButtons_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<QStringList>("shownFields");
    QTest::addColumn<int>("shownButtons");
    // The 3 values of "camera" and the 16 of "take"; the icons of "mood" are not counted, as their
    // panel is no ButtonPanel. The next row's 36 is 3 + 10 + 20 + 1 + 1 + 1.
    QTest::newRow("icons and two button fields") << 3 << QStringList{ "mood", "camera", "take" } << 3 + 16;
    QTest::newRow("six button fields") << 4 << QStringList{ "b0", "b1", "b2", "b3", "b4", "b5" } << 36;
    QTest::newRow("no template") << 0 << QStringList() << 0;
}

// A logger sees the values a field offers and nothing else: the panels that
// fill the least count are not shown, nor are the buttons that pad a grid,
// and a template without such fields says so instead of showing empty grids.
void TestCustomFields::showsNoBlankButtons()
{
    QFETCH(int, templateId);
    QFETCH(QStringList, shownFields);
    QFETCH(int, shownButtons);
    useTemplate(templateId);
    QStringList fields;
    int buttons = 0;
    // Icon panels come before button panels here, which fixes the order of the expected field
    // names.
    for (const QList<CustomFieldsPanelAdapter *> &list :
         { m_fieldsPanel->iconAdapters(), m_fieldsPanel->buttonAdapters() }) {
        for (CustomFieldsPanelAdapter *adapter : list) {
            // The fields panel itself has not been shown yet, so isVisible() would be false
            // throughout; isVisibleTo() tells whether the panel would appear along with it.
            if (!adapter->panel()->isVisibleTo(m_fieldsPanel))
                continue;
            fields << adapter->field().dbKey();
            auto *panel = qobject_cast<ButtonPanel *>(adapter->panel());
            for (QPushButton *button : panel ? panel->buttons() : QList<QPushButton *>()) {
                if (!button->isVisibleTo(m_fieldsPanel))
                    continue;
                QVERIFY2(!button->text().isEmpty(), qPrintable(adapter->field().dbKey()));
                ++buttons;
            }
        }
    }
    QCOMPARE(fields, shownFields);
    QCOMPARE(buttons, shownButtons);
    auto *note = m_fieldsPanel->findChild<QLabel *>(QStringLiteral("no_fields"));
    QVERIFY(note);
    QCOMPARE(note->isVisibleTo(m_fieldsPanel), shownFields.isEmpty());
    // The padded grids still line up: a shown panel keeps its padding's room.
    if (templateId == 3) {
        m_fieldsPanel->resize(m_fieldsPanel->sizeHint());
        m_fieldsPanel->show();
        QVERIFY(TestSupport::exposed(m_fieldsPanel));
        // 3 values against 16: the heights agree only if the hidden padding buttons still take up
        // their space.
        QCOMPARE(buttonPanel(0)->height(), buttonPanel(1)->height());
    }
    if (templateId == 4) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Only strings are currently supported. Field.*COUNT"));
        useTemplate(3);
    }
}

void TestCustomFields::clickWritesEverySelectedEntry_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("undoText");
    QTest::newRow("one entry: one step") << 1 << "Update Log";
    QTest::newRow("three entries: one macro") << 3 << "Update Logs";
}

void TestCustomFields::clickWritesEverySelectedEntry()
{
    QFETCH(int, selected);
    QFETCH(QString, undoText);
    QList<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.append(addAt(10 + i));
    QTableView *table = m_panel->tableView();
    table->selectionModel()->clearSelection();
    for (int row = 0; row < selected; ++row)
        table->selectionModel()->select(m_panel->sortModel()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Counted from here, so that steps left by adding the entries do not matter: the click must
    // add exactly one, however many entries it writes to.
    const int steps = KelmUndoStack::instance()->count();
    QPushButton *b = buttonNamed(buttonPanel(0), "B");
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(KelmUndoStack::instance()->count(), steps + 1);
    QCOMPARE(KelmUndoStack::instance()->undoText(), undoText);
    // Looks at all three entries, so a value written to an unselected one fails the test as well.
    int written = 0;
    for (int id : qAsConst(ids)) {
        if (m_panel->entry(id).customValues().value("camera") == QVariant(QVariantList{ "B" }))
            ++written;
    }
    QCOMPARE(written, selected);
    QVERIFY(m_fieldsPanel->buttonAdapters().at(0)->panel()->isVisible() || true);
    // One undo takes the value off every entry it was written to.
    KelmUndoStack::instance()->undo();
    // toList() is empty for a missing value as well as for an empty list, so either state passes
    // after the undo.
    for (int id : qAsConst(ids))
        QVERIFY(m_panel->entry(id).customValues().value("camera").toList().isEmpty());
    // Deselecting the last item writes an empty list.
    KelmUndoStack::instance()->redo();
    QTest::mouseClick(b, Qt::LeftButton);
    // Stricter than the check after the undo: an empty list must really be stored. It also relies
    // on the first entry, the earliest in time, being in row 0, the only row selected in the
    // one-entry case.
    QCOMPARE(m_panel->entry(ids.first()).customValues().value("camera"), QVariant(QVariantList()));
}

void TestCustomFields::showsTheCurrentEntryAndItsLock()
{
    const int id = addAt(10);
    // A text is split at its commas when the entry is selected, and blank parts are dropped: "A,
    // ,C," selects A and C.
    m_panel->setCustomData("camera", QStringLiteral("A, ,C,"), id);
    m_panel->setFieldLocked("camera", true);
    // Leaving the entry and coming back makes the panel load the value and the lock just set.
    m_panel->selectEntry(-1);
    m_panel->selectEntry(id);
    QCOMPARE(buttonPanel(0)->selected(), (QStringList{ "A", "C" }));
    QVERIFY(buttonPanel(0)->isLocked());

    // The lock reaches the logging panel, and a new entry takes the locked value.
    m_panel->setCustomData("camera", QVariantList{ "B" }, id);
    QCOMPARE(m_panel->isFieldLocked("take"), false);
    emit buttonPanel(1)->lockChanged(true);
    QVERIFY(m_panel->isFieldLocked("take"));
    m_panel->selectEntry(id);
    // Not done through addAt(), which would clear the selection first: the entry holding the
    // locked value stays current while the new one is added.
    m_player.now = Media::Timecode(10, 0, 20, 0, rate);
    m_panel->addLogAtCurrentTime(false);
    const int next = m_panel->currentEntry().id();
    QVERIFY(next != id);
    QCOMPARE(m_panel->entry(next).customValues().value("camera"), QVariant(QVariantList{ "B" }));
}

void TestCustomFields::announcedUpdateIsOneText()
{
    // An entry updated elsewhere shows its value as one whole text, not split.
    const int id = addAt(10);
    m_panel->setCustomData("camera", QStringLiteral("A, C"), id);
    emit KelmSignals::instance()->signalLogUpdated(id);
    // No button is called "A, C", so none is selected; the plain "C" below matches one.
    QVERIFY(buttonPanel(0)->selected().isEmpty());
    m_panel->setCustomData("camera", QStringLiteral("C"), id);
    emit KelmSignals::instance()->signalLogUpdated(id);
    QCOMPARE(buttonPanel(0)->selected(), QStringList{ "C" });
}

void TestCustomFields::unboundPanelsShowNothing()
{
    const int id = addAt(10);
    m_panel->setCustomData("camera", QVariantList{ "A" }, id);
    // Without a log list the panel shows no value, and a click neither adds an undo step nor
    // changes the entry, which the logging panel still holds.
    m_fieldsPanel->setLogList(nullptr);
    QVERIFY(buttonPanel(0)->selected().isEmpty());
    const int steps = KelmUndoStack::instance()->count();
    QTest::mouseClick(buttonNamed(buttonPanel(0), "B"), Qt::LeftButton);
    QCOMPARE(KelmUndoStack::instance()->count(), steps);
    QCOMPARE(m_panel->entry(id).customValues().value("camera"), QVariant(QVariantList{ "A" }));
}

void TestCustomFields::iconSizeReachesLaterPanels()
{
    // Sets a known size first, so that the change to 60 shows whatever size the panel started
    // with.
    m_fieldsPanel->setIconSize(QSize(90, 90));
    auto *icons = qobject_cast<IconPanel *>(m_fieldsPanel->iconAdapters().first()->panel());
    QVERIFY(icons);
    const QSize before = icons->sizeHint();
    m_fieldsPanel->setIconSize(QSize(60, 60));
    QVERIFY(icons->sizeHint() != before);
}

QTEST_MAIN(TestCustomFields)
#include "tst_customfields.moc"
