#pragma once

#include <QKeySequence>
#include <QLineEdit>

//! A line edit that records the key combination pressed in it. The sequence is
//! kept as keys, not as the shown text, so it survives any UI language.
class ShortCutLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ShortCutLineEdit(QWidget *parent = nullptr);

    QKeySequence keySequence() const { return m_sequence; }
    void setKeySequence(const QKeySequence &sequence);
    //! Keys that keep their editing meaning instead of being recorded.
    void setIgnoredKeys(const QList<int> &keys) { m_ignored = keys; }

signals:
    void keySequenceChanged(const QKeySequence &sequence);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QKeySequence m_sequence;
    QList<int> m_ignored;
};
