/*
 * Lays out a count box and a unit list side by side and reports the user's changes to either
 * through one signal.
 */
#include "widgets/customui/relativeperiodedit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSpinBox>

RelativePeriodEdit::RelativePeriodEdit(const QStringList &units, int maximum, QWidget *parent)
    : QWidget(parent)
    , m_spin(new QSpinBox(this))
    , m_combo(new QComboBox(this))
{
    auto layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spin);
    layout->addWidget(m_combo);
    m_spin->setRange(0, maximum);
    m_combo->addItems(units);
    connect(m_spin, &QSpinBox::editingFinished, this, &RelativePeriodEdit::valueChanged);
    // activated comes only from the user's choice, so setCurrentIndex() called from code reports
    // nothing.
    connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, &RelativePeriodEdit::valueChanged);
}
