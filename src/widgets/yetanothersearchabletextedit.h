#pragma once

#include <QWidget>

class Highlighter;
class QLabel;
class QLineEdit;
class QPushButton;
class YetAnotherWrappingTextEdit;

//! A wrapping text editor with a hidden find bar (Ctrl+F) that highlights and
//! counts the matches of the search term.
class YetAnotherSearchableTextEdit : public QWidget
{
    Q_OBJECT

public:
    explicit YetAnotherSearchableTextEdit(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString toPlainText() const;
    YetAnotherWrappingTextEdit *editor() const { return m_edit; }
    QLineEdit *findField() const { return m_find; }
    QLabel *resultLabel() const { return m_result; }
    Highlighter *highlighter() const { return m_highlighter; }

signals:
    void editingFinished();

private slots:
    void onFindTextChanged(const QString &text);
    void onTextEditContentChanged();
    void onHighlightChanged();
    void onFindNext();
    void onFindPrev();
    void onClose();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void refreshHighlight();
    void updateCount();

    QLineEdit *m_find;
    QPushButton *m_prev;
    QPushButton *m_next;
    QPushButton *m_close;
    YetAnotherWrappingTextEdit *m_edit;
    QLabel *m_result;
    Highlighter *m_highlighter;
};
