#pragma once

#include "media/aspectratio.h"

#include <QPixmap>
#include <QStyledItemDelegate>

namespace Kelm {

//! Paints one column as a small image progress bar (Qt::UserRole, 0 to 100) with
//! the cell's text above it; other columns are painted as usual.
class ModelItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ModelItemDelegate(QObject *parent = nullptr);
    ~ModelItemDelegate() override;

    void setProgressColumn(int column) { m_progressColumn = column; }
    int progressColumn() const { return m_progressColumn; }
    //! The shape thumbnails are sized and painted to (invalid by default).
    Media::AspectRatio aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(const Media::AspectRatio &ratio) { m_aspectRatio = ratio; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_progressColumn = -1;
    Media::AspectRatio m_aspectRatio;
    QPixmap m_bgLeft, m_bgMid, m_bgRight, m_fgLeft, m_fgMid, m_fgRight;
};

} // namespace Kelm
