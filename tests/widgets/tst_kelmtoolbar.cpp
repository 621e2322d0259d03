// The shortcut toolbar: the group stays one run next to other items, is stored
// in toolbar order through the shortcut store, and the logo follows the orientation.

#include "widgets/kelmtoolbar.h"
#include "widgets/shortcuttoolbarstore.h"

#include <QAction>
#include <QLabel>
#include <QTest>

namespace {

// Keeps the key lists in memory, one per toolbar id, so the test can read back what storeGroup()
// wrote.
struct Store : ShortCutToolbarStore
{
    QMap<int, QStringList> lists;
    void clearToolbar(int id) override { lists.remove(id); }
    // Removing before appending keeps each key once and moves a repeated one to the end: a, b plus
    // a becomes b, a.
    void addToToolbar(int id, const QString &key) override { lists[id].removeAll(key), lists[id].append(key); }
    QString keyForAction(QAction *action) const override { return action->property("key").toString(); }
};

// Created without a parent, so the caller must delete it. The key is kept as a dynamic property,
// where the store's keyForAction() looks it up.
QAction *action(const QString &key)
{
    auto a = new QAction(key);
    a->setProperty("key", key);
    return a;
}

} // namespace

class TestKelmToolbar : public QObject
{
    Q_OBJECT

private slots:
    void groupStaysOneRun()
    {
        KelmToolbar toolbar(1);
        QAction *a = action("a");
        QAction *b = action("b");
        QAction *c = action("c");
        QAction *d = action("d");
        toolbar.addShortCutAction(a);
        toolbar.addShortCutAction(b);
        QAction *separator = toolbar.addSeparator();
        QAction *other = toolbar.addAction(QStringLiteral("other")); // no shortcut record
        toolbar.insertShortCutAction(other, c); // after the group: goes to its end
        QCOMPARE(toolbar.group(), (QList<QAction *>{a, b, c}));
        // c went in ahead of the separator although it was inserted before "other": a, b, c take 0
        // to 2.
        QCOMPARE(toolbar.actions().indexOf(separator), 3);
        // An anchor inside the group is honoured, so d lands directly before b.
        toolbar.insertShortCutAction(b, d);
        QCOMPARE(toolbar.group(), (QList<QAction *>{a, d, b, c}));
        // Leaves the toolbar only; the action itself lives on until the deletion at the end.
        toolbar.removeShortCutAction(a);
        QCOMPARE(toolbar.actions().first(), d);

        Store store;
        ShortCutToolbarStore::setInstance(&store);
        toolbar.storeGroup();
        QCOMPARE(store.lists.value(1), (QStringList{"d", "b", "c"}));
        // The store is a local object, so the global pointer is reset before it goes out of scope.
        ShortCutToolbarStore::setInstance(nullptr);
        // A deleted QAction takes itself out of the widgets it was added to, so the toolbar can
        // outlive them.
        qDeleteAll(QList<QAction *>{a, b, c, d});
    }

    void logoFollowsOrientation()
    {
        KelmToolbar toolbar(1);
        QPixmap wide(40, 10);
        wide.fill(Qt::red);
        QPixmap tall(10, 40);
        tall.fill(Qt::blue);
        toolbar.setLogo(wide, Qt::Horizontal);
        toolbar.setLogo(tall, Qt::Vertical);
        auto label = toolbar.findChild<QLabel *>();
        QVERIFY(label);
        // A toolbar starts out horizontal, so the wide logo is shown.
        QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(40, 10));
        toolbar.setOrientation(Qt::Vertical);
        QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(10, 40));
        // The logo's container is narrowed too, to the tall picture's 10 pixels.
        QCOMPARE(label->parentWidget()->maximumWidth(), 10);
    }
};

QTEST_MAIN(TestKelmToolbar)
#include "tst_kelmtoolbar.moc"
