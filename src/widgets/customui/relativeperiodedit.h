#pragma once

#include <QWidget>

class QComboBox;
class QSpinBox;

//! A period picked as a count and a unit: a spin box followed by a unit list.
class RelativePeriodEdit : public QWidget
{
    Q_OBJECT

public:
    QSpinBox *spinBox() const { return m_spin; }
    QComboBox *comboBox() const { return m_combo; }

signals:
    void valueChanged();

protected:
    RelativePeriodEdit(const QStringList &units, int maximum, QWidget *parent);

private:
    QSpinBox *m_spin;
    QComboBox *m_combo;
};
