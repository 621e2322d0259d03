/*
 * Pairs a count box with a unit list and resets the count's range whenever the user picks a unit.
 */
#include "widgets/customui/filesizeedit.h"

#include "widgets/int64spinbox.h"

#include <QComboBox>
#include <QHBoxLayout>

#include <limits>

FileSizeEdit::FileSizeEdit(QWidget *parent)
    : QWidget(parent)
    , m_spin(new Int64SpinBox(this))
    , m_combo(new QComboBox(this))
{
    auto layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spin);
    layout->addWidget(m_combo);
    m_combo->addItem(tr("B"), 1);
    const char *const units[] = {QT_TR_NOOP("KB"), QT_TR_NOOP("MB"), QT_TR_NOOP("GB"), QT_TR_NOOP("TB"),
                                 QT_TR_NOOP("PB")};
    quint64 unit = 1;
    for (const char *name : units) {
        unit *= 1024;
        // The item's data is its factor in bytes: 1024 for KB, 1048576 for MB.
        m_combo->addItem(tr(name), qulonglong(unit));
    }
    m_combo->setCurrentIndex(0);
    limitCountToUnit();
    connect(m_spin, &QAbstractSpinBox::editingFinished, this, &FileSizeEdit::valueChanged);
    connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, [this] {
        // The bound moves before the signal, so listeners read the editor with the new range
        // already in place.
        limitCountToUnit();
        emit valueChanged();
    });
}

void FileSizeEdit::limitCountToUnit()
{
    // With no current item the data reads as 0, which would divide by zero below. For KB the bound
    // is 2^54 - 1.
    const quint64 unit = qMax<quint64>(1, m_combo->currentData().toULongLong());
    m_spin->setUnsignedRange(std::numeric_limits<quint64>::max() / unit);
}
