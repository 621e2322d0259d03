#pragma once

#include "logging/loggingmodel.h"
#include "media/timecodeperiod.h"

#include <QSortFilterProxyModel>

namespace Logging {

//! Sorts the logging table by the clicked column, comparing times as times of the
//! logged material (so a capture that runs past midnight sorts in recording
//! order), numbers the rows in view order and writes each entry's view row back
//! as its sort index.
class LoggingSortModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit LoggingSortModel(QObject *parent = nullptr);
    ~LoggingSortModel() override;

    void setSequences(const Kelm::SequencePtrList &sequences);
    Media::TimecodePeriod unifiedPeriod() const { return m_period; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    void resetSortIndices();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    Media::TimecodePeriod m_period;
};

} // namespace Logging
