#pragma once

#include <QDateTime>
#include <QObject>

class QDateTimeEdit;

//! The "no value" state of a date or time editor. Qt's editors always show a
//! date or a time; an empty field would seem to hold one and, left, be given it.
//! Empty, the editor shows nothing; the first key, wheel turn or click in it
//! starts it from today or now without taking that for an edit (a digit or
//! letter typed is one, whatever it gives), and it turns empty again when the
//! focus leaves it with nothing changed.
class EmptyDateTime : public QObject
{
    Q_OBJECT

public:
    explicit EmptyDateTime(QDateTimeEdit *edit);

    bool isEmpty() const { return m_empty; }
    //! Shows \a value, or nothing when it is not valid; emits nothing.
    void show(const QDateTime &value);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    //! The user typed into the empty editor: it holds the value shown from now on.
    void filled();

private:
    void setBlank(bool blank);

    QDateTimeEdit *m_edit;
    QDateTime m_minimum;
    bool m_empty = true;
    bool m_blank = false;
};
