#pragma once

#include <QExplicitlySharedDataPointer>
#include <QSortFilterProxyModel>

namespace Kelm {
class Sequence;
}

namespace Markers {

//! Orders the markers table: times within the shown sequence's span, colours
//! by hue, comments as text.
class MarkersSortModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit MarkersSortModel(QObject *parent = nullptr);
    ~MarkersSortModel() override;

    void setSequence(const QExplicitlySharedDataPointer<Kelm::Sequence> &sequence);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QExplicitlySharedDataPointer<Kelm::Sequence> m_sequence;
};

} // namespace Markers
