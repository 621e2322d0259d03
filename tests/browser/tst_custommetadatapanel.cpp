/*
 * Drives the custom metadata panel against templates built in memory and clips made from test
 * records. Each test stores a template in m_template, constructs a Panel, which builds its editors
 * from that template, and usually gives it an asset before inspecting the editors, their grid
 * cells or their warning icons. Edits are made on an editor and followed into the clip and on to
 * the fixture's server, whose request list shows whether anything was sent. The template source,
 * feature check and message box function are static hooks that outlive a panel, so they are set
 * once or reset between tests.
 */
#include "assets/assetsfixture.h"
#include "browser/assetview.h"
#include "browser/custommetadatapanel.h"
#include "data/customconfigurationdata.h"
#include "data/userdata.h"
#include "support/messagelog.h"
#include "widgets/customui/customconfiguration.h"
#include "widgets/customui/customuistackedwidget.h"
#include "widgets/kelmsignals.h"
#include "widgets/warningicon.h"

#include "support/xvfbdisplay.h"

#include <QtTest>

#include <QGridLayout>
#include <QLabel>

using CustomMetaData::Panel;
using Kelm::Clip;
using Kelm::ClipPtr;

namespace {

// row and column are cells of the QGridLayout, not the field's own group row and column: a field
// at 0,0 is expected in cell 1,1.
struct Place
{
    int row;
    int column;
    bool label;
};

// Builds a string field for group 1, the ID templateWith gives its single group, so the two must
// stay in step. The name is the key in upper case: key "blob" is reported as "BLOB" in the warning
// that aFieldWithoutEditorIsSkipped expects.
Kelm::CustomMetaDataFieldData field(int id, const QString &key, int row, int column, bool required = false,
                                    int extends = Kelm::CustomMetaDataField::Assets, bool showLabel = true)
{
    Kelm::CustomMetaDataFieldData f;
    f.setID(id);
    f.setDbKey(key);
    f.setName(key.toUpper());
    f.setType(QMetaType::QString);
    f.setExtends(Kelm::CustomMetaDataField::Extends(extends));
    f.setCustomMetadataGroupID(1);
    f.setGroupRow(row);
    f.setGroupColumn(column);
    f.setRequiredField(required);
    f.setGroupShowLabel(showLabel);
    return f;
}

// Wraps the fields in a template with ID 4 and one group. aTemplateChangeRebuildsTheEditors
// announces its change with the same 4.
Kelm::CustomConfiguration templateWith(const QList<Kelm::CustomMetaDataFieldData> &fields)
{
    Kelm::CustomMetaDataConfigurationData data;
    data.setID(4);
    data.setName(QStringLiteral("news"));
    data.setFields(fields);
    Kelm::CustomMetaDataUIGroupData group;
    group.setID(1);
    group.setName(QStringLiteral("Story"));
    data.groups() << group;
    return Kelm::CustomConfiguration(data);
}

// An invalid QVariant leaves "genre" unset on the record, which is how tests get a clip with an
// empty field.
ClipPtr clipWithGenre(int id, const QVariant &genre)
{
    Kelm::ClipData record = clipRecord(id);
    if (genre.isValid())
        record.asset().setCustomValue(QStringLiteral("genre"), genre);
    // The clip starts as an unedited record, so the value just set does not count as a pending
    // change.
    record.clearModified();
    return ClipPtr(new Clip(record, false));
}

//! Where each editor sits in its group's grid, with whether a label is beside it.
QList<Place> places(const Panel &panel)
{
    QList<Place> result;
    // findChildren searches recursively, so the parent can yield several grids. The one wanted is
    // the grid whose indexOf finds the editor, since indexOf gives -1 for a widget it does not
    // hold.
    for (CustomUIStackedWidget *editor : panel.editors()) {
        QGridLayout *grid = nullptr;
        for (QGridLayout *candidate : editor->parentWidget()->findChildren<QGridLayout *>()) {
            if (candidate->indexOf(editor) >= 0)
                grid = candidate;
        }
        // An editor outside every grid empties the whole result, so the callers' size checks fail
        // before they index into it.
        if (!grid)
            return {};
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(editor), &row, &column, &rowSpan, &columnSpan);
        // The label is looked for one cell to the left. An empty cell gives a null item, and an
        // item without a widget casts to null; both count as no label.
        QLayoutItem *beside = grid->itemAtPosition(row, column - 1);
        result << Place{row, column, beside && qobject_cast<QLabel *>(beside->widget())};
    }
    return result;
}

} // namespace

// Lets QTest carry the field list in a data column and hand it back through QFETCH.
Q_DECLARE_METATYPE(QList<Kelm::CustomMetaDataFieldData>)

class TestCustomMetaDataPanel : public QObject
{
    Q_OBJECT

    AssetsFixture m_fixture;
    // Read by the template source each time the panel asks, so a test must assign it before
    // constructing its Panel.
    Kelm::CustomConfiguration m_template;

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        Panel::setTemplateSource([this] { return m_template; });
        WarningIcon::setMessageBoxFunction([](QWidget *, const QString &) {});
    }

    // Runs after each data row as well as each plain test. Without the cleared request list, a row
    // expecting no request could see those of an earlier one.
    void cleanup()
    {
        AssetView::setFeatureCheck(nullptr);
        m_fixture.server.clearRequests();
    }

    void fieldsAreLaidOutByTheirRowAndColumn_data()
    {
        QTest::addColumn<QList<Kelm::CustomMetaDataFieldData>>("fields");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QList<int>>("columns");
        // Expected cells count rows from 1 and give each field column a label cell and an editor
        // cell: field column 0 puts its editor in cell column 1, field column 1 in cell column 3.
        // Two fields claiming the same place are stacked instead, here in cells 1,1 and 2,1.
        QTest::newRow("two at 0,0 get a row each")
            << QList<Kelm::CustomMetaDataFieldData>{field(1, "a", 0, 0), field(2, "b", 0, 0)} << QList<int>{1, 2}
            << QList<int>{1, 1};
        QTest::newRow("0,0 and 0,1 share a row, 1,0 starts the next")
            << QList<Kelm::CustomMetaDataFieldData>{field(1, "a", 0, 0), field(2, "b", 0, 1), field(3, "c", 1, 0)}
            << QList<int>{1, 1, 2} << QList<int>{1, 3, 1};
        // Nothing sits in group row 0 here, and the fields at 1,0 and 1,1 are expected below each
        // other, in cells 1,1 and 2,1, rather than side by side as 0,0 and 0,1 are.
        QTest::newRow("a group starting at row 1")
            << QList<Kelm::CustomMetaDataFieldData>{field(1, "a", 1, 0), field(2, "b", 1, 1)} << QList<int>{1, 2}
            << QList<int>{1, 1};
    }

    void fieldsAreLaidOutByTheirRowAndColumn()
    {
        QFETCH(QList<Kelm::CustomMetaDataFieldData>, fields);
        QFETCH(QList<int>, rows);
        QFETCH(QList<int>, columns);
        m_template = templateWith(fields);
        Panel panel;
        panel.setAsset(clipWithGenre(1, QVariant()));
        const QList<Place> at = places(panel);
        QCOMPARE(at.size(), rows.size());
        for (int i = 0; i < at.size(); ++i) {
            QCOMPARE(at.at(i).row, rows.at(i));
            QCOMPARE(at.at(i).column, columns.at(i));
            QVERIFY(at.at(i).label);
        }
    }

    void aFieldWithoutLabelLeavesItsLabelColumnEmpty()
    {
        m_template = templateWith({field(1, "a", 0, 0, false, Kelm::CustomMetaDataField::Assets, false)});
        Panel panel;
        panel.setAsset(clipWithGenre(1, QVariant()));
        QCOMPARE(places(panel).size(), 1);
        QVERIFY(!places(panel).first().label);
    }

    void onlyAssetFieldsAreShown()
    {
        m_template = templateWith({field(1, "log", 0, 0, false, Kelm::CustomMetaDataField::Logs),
                                   field(2, "mark", 1, 0, false, Kelm::CustomMetaDataField::Markers)});
        Panel panel;
        // A child of a hidden window is never visible, so the loop below would prove nothing
        // unless the panel itself were shown.
        panel.show();
        panel.setAsset(clipWithGenre(1, QVariant()));
        QVERIFY(panel.editors().isEmpty());
        // Makes sure the loop has at least one child to look at.
        QVERIFY(!panel.findChildren<QWidget *>().isEmpty());
        for (QWidget *child : panel.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY(!child->isVisible());
    }

    void writesFollowTheUsersRight_data()
    {
        QTest::addColumn<int>("features");
        QTest::addColumn<bool>("nullAsset");
        QTest::addColumn<bool>("writes");
        QTest::newRow("writer") << int(Kelm::MetaDataWritesFeature) << false << true;
        // The right to update all metadata does not stand in for the right to write it: the editor
        // must still be read-only.
        QTest::newRow("no right") << int(Kelm::UpdateAllMetaDataFeature) << false << false;
        QTest::newRow("no asset") << int(Kelm::MetaDataWritesFeature) << true << false;
    }

    void writesFollowTheUsersRight()
    {
        QFETCH(int, features);
        QFETCH(bool, nullAsset);
        QFETCH(bool, writes);
        // Every wanted bit must be present, so a request for several features at once fails if one
        // is lacking.
        AssetView::setFeatureCheck([features](int wanted) { return (features & wanted) == wanted; });
        m_template = templateWith({field(1, "genre", 0, 0, true)});
        Panel panel;
        ClipPtr clip = clipWithGenre(2, QStringLiteral("jazz"));
        // In the "no asset" row the clip stays outside the panel and serves only to show that its
        // "jazz" is left alone.
        panel.setAsset(nullAsset ? Kelm::AssetPtr() : Kelm::AssetPtr(clip.data()));
        QCOMPARE(panel.editors().size(), 1);
        CustomUIStackedWidget *editor = panel.editors().first();
        QCOMPARE(editor->isReadOnly(), !writes);
        QCOMPARE(editor->value().toString(), nullAsset ? QString() : QStringLiteral("jazz"));
        // The value is set and the signal raised by hand even on a read-only editor, so the "no
        // right" row shows that the panel itself holds back the write, not just the widget.
        editor->setValue(QStringLiteral("blues"));
        emit editor->valueChanged();
        QCOMPARE(clip->assetData()->customValue(QStringLiteral("genre")).toString(),
                 writes ? QStringLiteral("blues") : QStringLiteral("jazz"));
        // An edit is sent off the GUI thread, so its request comes a little later.
        if (writes)
            QTRY_VERIFY_WITH_TIMEOUT(!m_fixture.server.requests().isEmpty(), 10000);
        else
            QVERIFY(m_fixture.server.requests().isEmpty());
    }

    void aRequiredFieldLeftEmptyCarriesAWarning()
    {
        AssetView::setFeatureCheck([](int) { return true; });
        // Only "genre" is required, so exactly one warning icon may exist although both fields are
        // empty.
        m_template = templateWith({field(1, "genre", 0, 0, true), field(2, "mood", 0, 1)});
        Panel panel;
        ClipPtr clip = clipWithGenre(3, QVariant());
        panel.setAsset(Kelm::AssetPtr(clip.data()));
        const QList<WarningIcon *> icons = panel.findChildren<WarningIcon *>();
        QCOMPARE(icons.size(), 1);
        QCOMPARE(icons.first()->message(), QStringLiteral("Required field has not been completed"));
        CustomUIStackedWidget *editor = panel.editors().first();
        editor->setValue(QStringLiteral("news"));
        emit editor->valueChanged();
        QCOMPARE(icons.first()->message(), QString());
        // A change from elsewhere reloads the editors.
        clip->setCustomValue(QStringLiteral("mood"), QStringLiteral("calm"), Kelm::SourceServer);
        // Editors are fetched anew on each try, so the check holds whether the reload refills them
        // or replaces them.
        QTRY_COMPARE(panel.editors().at(1)->value().toString(), QStringLiteral("calm"));
    }

    void aFieldWithoutEditorIsSkipped()
    {
        Kelm::CustomMetaDataFieldData raw = field(1, "blob", 0, 0);
        raw.setType(QMetaType::QByteArray);
        m_template = templateWith({raw, field(2, "mood", 0, 1)});
        // Both messages must be announced before the Panel is constructed, because the constructor
        // already builds the editors. An announced message that never comes fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed to create widget for type"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^CustomMetaDataPage::addCustomFieldGroup - no widget for custom field \"BLOB\"$"));
        Panel panel;
        QCOMPARE(panel.editors().size(), 1);
        QCOMPARE(panel.editors().first()->field().dbKey(), QStringLiteral("mood"));
    }

    void aTemplateChangeRebuildsTheEditors()
    {
        m_template = templateWith({field(1, "genre", 0, 0)});
        Panel panel;
        panel.setAsset(clipWithGenre(4, QVariant()));
        QCOMPARE(panel.editors().size(), 1);
        // The new template has to be in place before the signal, since the panel reads the source
        // again while handling it. The count is checked straight after the emit, so the rebuild
        // must not be deferred to the event loop.
        m_template = templateWith({field(1, "genre", 0, 0), field(2, "mood", 1, 0)});
        emit KelmSignals::instance()->signalTemplateChanged(4);
        QCOMPARE(panel.editors().size(), 2);
    }

    void picture()
    {
        AssetView::setFeatureCheck([](int) { return true; });
        // The picture shows a required field left empty, a filled one beside it and a third on the
        // next row.
        m_template = templateWith({field(1, "genre", 0, 0, true), field(2, "mood", 0, 1), field(3, "reporter", 1, 0)});
        Panel panel;
        panel.resize(480, 200);
        panel.setAsset(clipWithGenre(5, QVariant()));
        panel.editors().at(1)->setValue(QStringLiteral("calm"));
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../../test-artefacts");
        QVERIFY(QDir().mkpath(folder) && panel.grab().save(QDir(folder).filePath("custom-metadata-panel.png")));
    }
};

// The picture is taken as a user sees it: on a real (private) X display.
int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestCustomMetaDataPanel>(argc, argv);
}
#include "tst_custommetadatapanel.moc"
