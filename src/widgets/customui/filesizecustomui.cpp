/*
 * Splits a byte count into a count and a unit for the editor, and multiplies the two to read it
 * back.
 */
#include "widgets/customui/filesizecustomui.h"

#include "util/utilities.h"
#include "widgets/customui/filesizeedit.h"
#include "widgets/int64spinbox.h"

#include <QComboBox>

namespace {
constexpr quint64 kLargestUnit = quint64(1) << 50; // PB
}

FileSizeCustomUI::FileSizeCustomUI()
    : m_edit(new FileSizeEdit)
{
    connect(m_edit, &FileSizeEdit::valueChanged, this, &CustomUIWidget::valueChanged);
    setWidget(m_edit);
}

QVariant FileSizeCustomUI::value() const
{
    const quint64 unit = m_edit->comboBox()->currentData().toULongLong();
    return qulonglong(m_edit->spinBox()->unsignedValue() * unit);
}

void FileSizeCustomUI::setValue(const QVariant &value)
{
    const quint64 bytes = value.toULongLong();
    const QPair<quint64, quint64> split = Util::exactBinaryUnit(bytes);
    quint64 count = split.first;
    quint64 unit = split.second;
    // Beyond the largest unit the count carries the rest, so the size reads back whole.
    while (unit > kLargestUnit) {
        // A split of 3 × 2^60 becomes 3072 × 2^50, the same size in a unit the list has.
        unit /= 1024;
        count *= 1024;
    }
    const QSignalBlocker spinBlocker(m_edit->spinBox());
    const QSignalBlocker comboBlocker(m_edit->comboBox());
    m_edit->comboBox()->setCurrentIndex(m_edit->comboBox()->findData(qulonglong(unit)));
    // setCurrentIndex() does not emit activated, so the bound is moved by hand, and before the
    // count is set: the old unit's bound could be too small for it.
    m_edit->limitCountToUnit();
    m_edit->spinBox()->setUnsignedValue(count);
}
