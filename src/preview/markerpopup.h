#pragma once

#include <QColor>
#include <QWidget>

class AbstractTimelineInterface;
class ColorGrid;
class QLineEdit;

//! The small editor that opens over the timeline to change a marker's colour
//! and comment; closing it, by any key or click outside, commits both.
class MarkerPopup : public QWidget
{
    Q_OBJECT
public:
    MarkerPopup(QWidget *parent, AbstractTimelineInterface *timeline, int id, const QColor &colour,
                const QString &comment);

    ColorGrid *colorGrid() const { return m_grid; }
    QLineEdit *lineEdit() const { return m_edit; }

signals:
    void markerCommentChanged(QString, int mark_id);
    void markerColorChanged(QColor, int mark_id);

public slots:
    void onEditingFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *m_edit;
    ColorGrid *m_grid;
    AbstractTimelineInterface *m_timeline;
    int m_id;
    bool m_committed = false;
};
