#pragma once

#include <QTextEdit>

#include <functional>

//! A wrapping multi-line editor that behaves like a one-line field: Return ends the
//! edit, Ctrl+Return breaks the line, Tab moves on, and leaving it with a change
//! also ends the edit.
class WrappingTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit WrappingTextEdit(QWidget *parent = nullptr);

    void setText(const QString &text);

    //! The keys both wrapping editors share: Return finishes (storing the trimmed text
    //! in \a lastText), Ctrl+Return breaks the line, Tab is left to the parent. True
    //! when the event was dealt with.
    static bool handleWrappingKey(QTextEdit *edit, QKeyEvent *event, QString &lastText,
                                  const std::function<void()> &finished,
                                  const std::function<void(QKeyEvent *)> &textEditHandler);

signals:
    void editingFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_lastText;
};
