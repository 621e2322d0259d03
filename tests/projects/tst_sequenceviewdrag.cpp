#include "../assets/sequencefixture.h"
#include "data/userdata.h"
#include "projects/sequencemodel.h"
#include "projects/sequenceview.h"
#include "support/viewdrag.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Entries of a sequence dragged with the mouse, through Qt's own drag loop: a
// Shift-drag (a move) never takes the entry away before its copy is stored,
// and a move inside the sequence keeps the entry itself.
class TestSequenceViewDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aMoveInsideTheSequenceKeepsTheEntry();
    void aMoveToAnotherSequenceKeepsTheSourceUntilTheCopyIsStored();

private:
    //! A sequence of one entry per name over the fixture's clip, made here.
    Kelm::SequencePtr localSequence(const QStringList &names);
    bool show(SequenceView &view, SequenceModel &model, const QPoint &at);

    AssetsFixture m_fixture;
    Kelm::ClipPtr m_clip;
};

namespace {

QStringList names(const QAbstractItemModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row, SequenceModel::NameColumn).data().toString();
    return list;
}

QList<int> keys(const Kelm::SequencePtr &sequence)
{
    QList<int> list;
    for (const Kelm::SequenceEntry &entry : sequence->entries())
        list << entry.key();
    return list;
}

} // namespace

void TestSequenceViewDrag::initTestCase()
{
    QVERIFY(m_fixture.start());
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    m_clip = Kelm::Clip::fromData(clipOf(1, "shot", Util::FileType::mov()));
    QVERIFY(m_clip && m_clip->isValid());
}

Kelm::SequencePtr TestSequenceViewDrag::localSequence(const QStringList &names)
{
    return namedSequence(m_clip, names);
}

bool TestSequenceViewDrag::show(SequenceView &view, SequenceModel &model, const QPoint &at)
{
    view.setModel(&model);
    view.resize(400, 300);
    view.move(at);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

void TestSequenceViewDrag::aMoveInsideTheSequenceKeepsTheEntry()
{
    const Kelm::SequencePtr sequence = localSequence({ "a", "b", "c" });
    const QList<int> before = keys(sequence);
    SequenceModel model;
    model.setSequence(sequence);
    SequenceView view;
    QVERIFY(show(view, model, QPoint(0, 0)));
    // "a" goes below "c".
    const QRect last = view.visualRect(model.index(2, 0));
    QVERIFY(TestSupport::dragRow(&view, model.index(0, 0), &view, QPoint(last.center().x(), last.bottom() - 1),
                                 Qt::ShiftModifier));
    QTRY_COMPARE(names(model), QStringList({ "b", "c", "a" }));
    // The same entries, none made anew nor deleted: a stored one keeps its id and markers.
    QList<int> after = keys(sequence);
    QCOMPARE(after.size(), 3);
    std::sort(after.begin(), after.end());
    QList<int> sorted = before;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(after, sorted);
}

void TestSequenceViewDrag::aMoveToAnotherSequenceKeepsTheSourceUntilTheCopyIsStored()
{
    const Kelm::SequencePtr from = localSequence({ "a", "b" });
    const Kelm::SequencePtr to = localSequence({ "x" });
    SequenceModel sourceModel;
    sourceModel.setSequence(from);
    SequenceModel targetModel;
    targetModel.setSequence(to);
    QSignalSpy errors(&targetModel, &SequenceModel::error);
    SequenceView source;
    SequenceView target;
    QVERIFY(show(source, sourceModel, QPoint(0, 0)));
    QVERIFY(show(target, targetModel, QPoint(500, 0)));
    const QRect onto = target.visualRect(targetModel.index(0, 0));
    QVERIFY(TestSupport::dragRow(&source, sourceModel.index(0, 0), &target, onto.center(), Qt::ShiftModifier));
    QTRY_COMPARE(names(targetModel), QStringList({ "x", "a" }));
    // The copy is not stored (the sequence is not on the server): the source keeps it.
    QCOMPARE(names(sourceModel), QStringList({ "a", "b" }));
    QCOMPARE(from->entries().size(), 2);
    // The copy goes (as a refused filing takes it away): the entry stays where it
    // was, and the user is told.
    QVERIFY(to->removeEntry(to->entry(1)));
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("'a' was not moved")));
    QCOMPARE(from->entries().size(), 2);
}

int main(int argc, char **argv)
{
    return TestSupport::runWithDragLoop<TestSequenceViewDrag>(argc, argv);
}
#include "tst_sequenceviewdrag.moc"
