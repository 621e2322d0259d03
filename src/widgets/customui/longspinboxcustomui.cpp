#include "widgets/customui/longspinboxcustomui.h"

#include "widgets/int64spinbox.h"

#include <QtDebug>

#include <limits>

namespace {

struct Range
{
    __int128 min = 0;
    __int128 max = -1;
    bool contains(__int128 v) const { return v >= min && v <= max; }
};

// The range of a whole type; an empty one for other types.
Range rangeOf(int type)
{
    switch (type) {
    case QMetaType::Int:
        return { std::numeric_limits<int>::min(), std::numeric_limits<int>::max() };
    case QMetaType::UInt:
        return { 0, std::numeric_limits<uint>::max() };
    case QMetaType::Long:
        return { std::numeric_limits<long>::min(), std::numeric_limits<long>::max() };
    case QMetaType::ULong:
        return { 0, std::numeric_limits<ulong>::max() };
    case QMetaType::LongLong:
        return { std::numeric_limits<qlonglong>::min(), std::numeric_limits<qlonglong>::max() };
    case QMetaType::ULongLong:
        return { 0, std::numeric_limits<qulonglong>::max() };
    default:
        return {};
    }
}

__int128 valueOf(const Int64SpinBox *spin)
{
    return spin->isUnsigned() ? __int128(spin->unsignedValue()) : __int128(spin->value());
}

} // namespace

LongSpinBoxCustomUI::LongSpinBoxCustomUI(int type)
    : m_spin(new Int64SpinBox)
    , m_type(type)
    , m_valueType(type)
{
    useRangeOf(type);
    m_spin->hold(QString());
    connect(m_spin, &QAbstractSpinBox::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_spin);
}

void LongSpinBoxCustomUI::useRangeOf(int type)
{
    m_valueType = rangeOf(type).max < 0 ? m_type : type;
    // The field's own range, and that of the stored value where it reaches further.
    Range range = rangeOf(m_type);
    const Range stored = rangeOf(m_valueType);
    range.min = qMin(range.min, stored.min);
    range.max = qMax(range.max, stored.max);
    if (range.max > std::numeric_limits<qint64>::max() && range.min >= 0)
        m_spin->setUnsignedRange(quint64(range.max));
    else
        m_spin->setRange(qint64(qMax(range.min, __int128(std::numeric_limits<qint64>::min()))),
                         qint64(qMin(range.max, __int128(std::numeric_limits<qint64>::max()))));
}

QVariant LongSpinBoxCustomUI::value() const
{
    if (m_spin->isHeld())
        return m_held;
    // In the stored value's type where the number fits it, else in the field's,
    // else in the 64-bit type that holds it.
    const __int128 number = valueOf(m_spin);
    int type = m_valueType;
    if (!rangeOf(type).contains(number))
        type = m_type;
    if (!rangeOf(type).contains(number))
        type = number < 0 ? QMetaType::LongLong : QMetaType::ULongLong;
    QVariant value = number < 0 ? QVariant(qlonglong(number)) : QVariant(qulonglong(number));
    value.convert(type);
    return value;
}

void LongSpinBoxCustomUI::setValue(const QVariant &value)
{
    m_held = QVariant();
    useRangeOf(value.userType());
    if (!value.isValid() || value.isNull()) {
        m_spin->hold(QString());
        return;
    }
    if (!m_spin->setVariantValue(value)) {
        qWarning() << "LongSpinBoxCustomUI::setValue - not a whole number in range:" << value;
        // Shown as it is and handed back unchanged until the user types a number.
        m_held = value;
        m_spin->hold(value.toString());
    }
}
