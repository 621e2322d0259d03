#pragma once

#include <QWidget>

class Int64SpinBox;
class QComboBox;

//! A byte count picked as a count and a unit (B, KB … PB).
class FileSizeEdit : public QWidget
{
    Q_OBJECT

public:
    explicit FileSizeEdit(QWidget *parent = nullptr);

    Int64SpinBox *spinBox() const { return m_spin; }
    QComboBox *comboBox() const { return m_combo; }
    //! The count's upper bound follows the unit, so count × unit never overflows.
    void limitCountToUnit();

signals:
    void valueChanged();

private:
    Int64SpinBox *m_spin;
    QComboBox *m_combo;
};
