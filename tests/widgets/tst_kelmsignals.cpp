// The application signal hub: one instance, list arguments delivered as sent.

#include "widgets/kelmsignals.h"

#include <QSignalSpy>
#include <QTest>

class TestKelmSignals : public QObject
{
    Q_OBJECT

private slots:
    void oneInstance() { QCOMPARE(KelmSignals::instance(), KelmSignals::instance()); }

    void listArgumentsArriveWhole_data()
    {
        QTest::addColumn<QList<int>>("ids");
        // Clearing a selection is sent as an empty list, which must arrive as one signal rather
        // than be dropped.
        QTest::newRow("cleared selection") << QList<int>();
        QTest::newRow("several") << QList<int>{3, 1, 2};
    }
    void listArgumentsArriveWhole()
    {
        QFETCH(QList<int>, ids);
        // The hub is shared by the whole process, so the spy has to be connected before the emit
        // and counts only what follows.
        QSignalSpy spy(KelmSignals::instance(), &KelmSignals::signalSequenceSelectionChanged);
        emit KelmSignals::instance()->signalSequenceSelectionChanged(ids);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QList<int>>(), ids);
    }

    void stringSignatureConnectionsWork()
    {
        // Receivers of other panels connect by signature; a queued one needs the meta type.
        QList<int> got;
        // Declared after the list that the lambda writes to, so it is destroyed first and takes
        // the connection with it.
        QObject receiver;
        QVERIFY(connect(KelmSignals::instance(), &KelmSignals::signalSequenceSelectionChanged, &receiver,
                        [&](const QList<int> &ids) { got = ids; }, Qt::QueuedConnection));
        emit KelmSignals::instance()->signalSequenceSelectionChanged({7});
        // The queued call runs only once the event loop turns, which QTRY_COMPARE does while it
        // waits.
        QTRY_COMPARE(got, QList<int>{7});
        QVERIFY(QMetaType::type("QList<int>") != QMetaType::UnknownType);
    }
};

// Signals and queued calls need only a core application, so no display is required.
QTEST_GUILESS_MAIN(TestKelmSignals)
#include "tst_kelmsignals.moc"
