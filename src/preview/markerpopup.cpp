/*
 * Lets the user change a marker's colour and comment in a popup that writes both when it closes.
 * Finishing either editor, pressing Escape or Return and clicking outside all end in closeEvent(),
 * the single place where the values are handed to the timeline and signalled.
 */
#include "preview/markerpopup.h"

#include "preview/abstracttimelineinterface.h"
#include "widgets/colorgrid.h"
#include "widgets/markercolours.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

MarkerPopup::MarkerPopup(QWidget *parent, AbstractTimelineInterface *timeline, int id, const QColor &colour,
                         const QString &comment)
    : QWidget(parent, Qt::Popup), m_timeline(timeline), m_id(id)
{
    // The popup deletes itself after closing, so a pointer to it must not be used beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    m_grid = new ColorGrid(this, 1, 10);
    m_grid->setColors(NLE::markerColours());
    m_grid->setCurrentColor(colour);
    connect(m_grid, &ColorGrid::editingFinished, this, &MarkerPopup::onEditingFinished);
    if (timeline) {
        connect(this, &MarkerPopup::markerCommentChanged, timeline, &AbstractTimelineInterface::markerCommentChanged);
        connect(this, &MarkerPopup::markerColorChanged, timeline, &AbstractTimelineInterface::markerColorChanged);
    }
    m_edit = new QLineEdit(comment, this);
    m_edit->setMaximumHeight(50);
    m_edit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    connect(m_edit, &QLineEdit::editingFinished, this, &MarkerPopup::onEditingFinished);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_grid);
    layout->addWidget(m_edit);
    adjustSize();
    m_edit->setFocus();
}

void MarkerPopup::onEditingFinished()
{
    // The close waits for the event loop, so the editor that sent the signal can finish its own
    // handling first. With the popup as context, the call is dropped if it is deleted before then.
    QTimer::singleShot(0, this, &QWidget::close);
}

void MarkerPopup::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    // Escape closes like Return does, so it keeps the edits rather than discarding them.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MarkerPopup::closeEvent(QCloseEvent *event)
{
    // A popup may be closed twice (a key and the queued close of its editors);
    // the marker is written once.
    if (!m_committed) {
        // Set before anything is sent, so a close caused by a receiver does not write again.
        m_committed = true;
        const QColor colour = m_grid->currentColor();
        const QString text = m_edit->text();
        if (m_timeline)
            m_timeline->updateMarker(m_id, text, colour);
        // An invalid colour is not signalled, though updateMarker() above is still given it along
        // with the text.
        if (colour.isValid())
            emit markerColorChanged(colour, m_id);
        emit markerCommentChanged(text, m_id);
    }
    QWidget::closeEvent(event);
}
