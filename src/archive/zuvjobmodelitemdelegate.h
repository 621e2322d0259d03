#pragma once

#include "media/aspectratio.h"

#include <QStyledItemDelegate>

//! Draws a restore job's entries; the picture column shows the entry's
//! thumbnail at the display aspect ratio, centred in its cell.
class ZuvJobModelItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ZuvJobModelItemDelegate(QObject *parent = nullptr);

    void setAspectRatio(const Media::AspectRatio &ratio) { m_ratio = ratio; }
    Media::AspectRatio aspectRatio() const { return m_ratio; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

public slots:
    //! Passes the sending editor's value on to the model.
    void emitCommitData();

private:
    Media::AspectRatio m_ratio;
};
