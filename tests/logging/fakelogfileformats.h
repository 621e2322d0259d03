#pragma once

#include "logging/logfileformats.h"

#include <QIODevice>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <atomic>

//! Log lists as the tests write them: one record a line, "in|out|comment" with
//! timecodes at 25 fps and optional "|name=value" custom cells. Records every
//! read (made on the import dialog's worker thread) and every export it is asked for.
class FakeLogFileFormats : public Logging::LogFileFormats
{
public:
    FakeLogFileFormats() { setInstance(this); }
    ~FakeLogFileFormats() override { setInstance(nullptr); }

    QList<Kelm::LogEntryData> read(int format, QIODevice *device) override
    {
        {
            QMutexLocker lock(&mutex);
            reads.append(format);
            readThreads.append(QThread::currentThread());
        }
        QList<Kelm::LogEntryData> records;
        const Media::FrameRate rate(25, 1, false);
        linesRead = 0;
        // Line by line, as the real readers read: a stopped read ends at the
        // next line.
        for (;;) {
            const QByteArray line = device->readLine();
            if (line.isEmpty())
                break;
            if (linesRead++ == 0 && holdReads) {
                // Under way, as a test that acts during a read wants it.
                underWay.release();
                if (!goOn.tryAcquire(1, 60000))
                    qWarning("FakeLogFileFormats: a held read was never let go on");
            }
            const QList<QByteArray> cells = line.trimmed().split('|');
            if (cells.size() < 3)
                continue;
            Kelm::LogEntryData record(Media::Timecode::fromColonString(QString::fromUtf8(cells.at(0)), rate),
                                      Media::Timecode::fromColonString(QString::fromUtf8(cells.at(1)), rate), QString(),
                                      QString::fromUtf8(cells.at(2)), QColor());
            QVariantMap custom;
            for (int i = 3; i < cells.size(); ++i) {
                const QList<QByteArray> pair = cells.at(i).split('=');
                if (pair.size() == 2)
                    custom.insert(QString::fromUtf8(pair.at(0)), QString::fromUtf8(pair.at(1)));
            }
            record.setCustom(custom);
            records.append(record);
        }
        return records;
    }
    void exportEntries(const QList<Kelm::LogEntryData> &records, const QString &baseName, QWidget *) override
    {
        exported.append(records);
        exportNames.append(baseName);
    }

    QMutex mutex;
    QList<int> reads;
    //! The thread of each read.
    QList<QThread *> readThreads;
    //! Lines the last read took from its device.
    std::atomic<int> linesRead{0};
    //! Each read stops after its first line, announces it on underWay and goes on
    //! when goOn is released: a test acts while the read is surely going.
    std::atomic<bool> holdReads{false};
    QSemaphore underWay;
    QSemaphore goOn;
    QList<QList<Kelm::LogEntryData>> exported;
    QStringList exportNames;
};
