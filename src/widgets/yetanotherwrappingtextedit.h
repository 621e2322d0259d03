#pragma once

#include <QTextEdit>

//! The text part of the searchable editor: the same keys, no focus-out rule.
class YetAnotherWrappingTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit YetAnotherWrappingTextEdit(QWidget *parent = nullptr);

signals:
    void editingFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_lastText;
};
