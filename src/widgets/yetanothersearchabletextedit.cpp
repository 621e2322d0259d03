#include "widgets/yetanothersearchabletextedit.h"

#include "widgets/highlighter.h"
#include "widgets/yetanotherwrappingtextedit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

YetAnotherSearchableTextEdit::YetAnotherSearchableTextEdit(QWidget *parent)
    : QWidget(parent)
    , m_find(new QLineEdit(this))
    , m_prev(new QPushButton(QStringLiteral("<"), this))
    , m_next(new QPushButton(QStringLiteral(">"), this))
    , m_close(new QPushButton(QStringLiteral("x"), this))
    , m_edit(new YetAnotherWrappingTextEdit(this))
    , m_result(new QLabel(this))
{
    setAutoFillBackground(true);
    m_find->setMaxLength(32);
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_find);
    row->addWidget(m_prev);
    row->addWidget(m_next);
    row->addWidget(m_close);
    m_prev->setToolTip(QStringLiteral("Ctrl+Shift+<"));
    m_next->setToolTip(QStringLiteral("Ctrl+Shift+>"));
    m_close->setToolTip(tr("Close"));
    layout->addLayout(row);
    layout->addWidget(m_edit);
    layout->addWidget(m_result);
    m_highlighter = new Highlighter(m_edit->document());
    adjustSize();

    connect(m_find, &QLineEdit::textEdited, this, &YetAnotherSearchableTextEdit::onFindTextChanged);
    connect(m_edit, &YetAnotherWrappingTextEdit::editingFinished, this, &YetAnotherSearchableTextEdit::editingFinished);
    connect(m_edit, &QTextEdit::textChanged, this, &YetAnotherSearchableTextEdit::onTextEditContentChanged);
    connect(m_next, &QPushButton::clicked, this, &YetAnotherSearchableTextEdit::onFindNext);
    connect(m_prev, &QPushButton::clicked, this, &YetAnotherSearchableTextEdit::onFindPrev);
    connect(m_close, &QPushButton::clicked, this, &YetAnotherSearchableTextEdit::onClose);
    for (QWidget *w : {static_cast<QWidget *>(m_find), static_cast<QWidget *>(m_prev), static_cast<QWidget *>(m_next),
                       static_cast<QWidget *>(m_close), static_cast<QWidget *>(m_result)})
        w->hide();
}

void YetAnotherSearchableTextEdit::setText(const QString &text)
{
    // Field values come from the server: never let them be read as rich text.
    m_edit->setPlainText(text);
}

QString YetAnotherSearchableTextEdit::toPlainText() const
{
    return m_edit->toPlainText();
}

void YetAnotherSearchableTextEdit::refreshHighlight()
{
    m_highlighter->setPattern(m_find->isVisibleTo(this) ? m_find->text() : QString());
    updateCount();
}

void YetAnotherSearchableTextEdit::updateCount()
{
    const QString term = m_find->text();
    if (term.isEmpty()) {
        m_result->clear();
        return;
    }
    m_result->setText(tr("%1 results found").arg(m_edit->toPlainText().count(term, Qt::CaseInsensitive)));
}

void YetAnotherSearchableTextEdit::onFindTextChanged(const QString &)
{
    refreshHighlight();
}

void YetAnotherSearchableTextEdit::onTextEditContentChanged()
{
    updateCount();
}

void YetAnotherSearchableTextEdit::onHighlightChanged()
{
    refreshHighlight();
}

void YetAnotherSearchableTextEdit::onFindNext()
{
    m_edit->find(m_find->text());
    refreshHighlight();
}

void YetAnotherSearchableTextEdit::onFindPrev()
{
    m_edit->find(m_find->text(), QTextDocument::FindBackward);
    refreshHighlight();
}

void YetAnotherSearchableTextEdit::onClose()
{
    const bool show = !m_find->isVisibleTo(this);
    for (QWidget *w : {static_cast<QWidget *>(m_find), static_cast<QWidget *>(m_prev), static_cast<QWidget *>(m_next),
                       static_cast<QWidget *>(m_close), static_cast<QWidget *>(m_result)})
        w->setVisible(show);
    if (show)
        m_find->setFocus(Qt::TabFocusReason);
    refreshHighlight();
}

void YetAnotherSearchableTextEdit::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event->key() == Qt::Key_F && control)
        onClose();
    else if (event->key() == Qt::Key_Greater && control && shift)
        onFindNext();
    else if (event->key() == Qt::Key_Less && control && shift)
        onFindPrev();
    QWidget::keyPressEvent(event);
}

bool YetAnotherSearchableTextEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        QToolTip::hideText();
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void YetAnotherSearchableTextEdit::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_edit->setFocus(Qt::OtherFocusReason);
}
