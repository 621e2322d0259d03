#pragma once

#include "media/aspectratio.h"

#include <QPointer>
#include <QStyledItemDelegate>

class CustomUIWidget;

namespace Logging {

class LoggingModel;

//! Paints the thumbnail, colour and rating cells of the logging table, marks the
//! active entry's row and the rows of highlighted ratings, opens the in-place
//! editors and turns each finished edit into an undoable command: it never
//! writes the model itself.
class LoggingModelItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit LoggingModelItemDelegate(QObject *parent = nullptr);
    ~LoggingModelItemDelegate() override;

    void setAspectRatio(const Media::AspectRatio &ratio) { m_aspectRatio = ratio; }
    Media::AspectRatio aspectRatio() const { return m_aspectRatio; }
    void setHighlightKeys(const QList<int> &keys) { m_highlightKeys = keys; }
    QList<int> highlightKeys() const { return m_highlightKeys; }
    void setCurrentEntryId(int id) { m_currentEntryId = id; }
    int currentEntryId() const { return m_currentEntryId; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    //! Decimals whole, not cut to six digits.
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    virtual QRect ratingRect(const QRect &cell) const;
    virtual void paintBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

public slots:
    void emitCommitData();
    void emitCommitDataAndClose();

private:
    void paintHighlightLines(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    CustomUIWidget *customWidgetFor(QWidget *editor) const;
    static LoggingModel *loggingModel(const QAbstractItemModel *model, QModelIndex *index);

    mutable QList<QPointer<CustomUIWidget>> m_customWidgets;
    Media::AspectRatio m_aspectRatio;
    QList<int> m_highlightKeys;
    int m_currentEntryId = -1;
};

} // namespace Logging
