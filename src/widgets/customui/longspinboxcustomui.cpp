#include "widgets/customui/longspinboxcustomui.h"

#include "widgets/int64spinbox.h"

#include <QtDebug>

#include <limits>

LongSpinBoxCustomUI::LongSpinBoxCustomUI(int type)
    : m_spin(new Int64SpinBox)
    , m_type(type)
{
    if (type == QMetaType::ULongLong)
        m_spin->setUnsignedRange(std::numeric_limits<quint64>::max());
    else if (type == QMetaType::UInt)
        m_spin->setUnsignedRange(std::numeric_limits<quint32>::max());
    connect(m_spin, &QAbstractSpinBox::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_spin);
}

QVariant LongSpinBoxCustomUI::value() const
{
    if (m_type == QMetaType::UInt)
        return uint(m_spin->unsignedValue());
    return m_spin->variantValue();
}

void LongSpinBoxCustomUI::setValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        m_spin->setValue(0);
        return;
    }
    if (!m_spin->setVariantValue(value))
        qWarning() << "LongSpinBoxCustomUI::setValue - not a whole number in range:" << value;
}
