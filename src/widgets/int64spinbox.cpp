/*
 * A spin box covering the full signed and unsigned 64-bit ranges. The value and its limits are
 * kept as __int128, so values of both kinds compare correctly and a step past a limit is clamped
 * instead of wrapping. Setters go through setInternal() and emit nothing; typing and stepping emit
 * valueChanged(). hold() shows a text in place of the number until a value is set or typed.
 */
#include "widgets/int64spinbox.h"

#include <QLineEdit>

#include <limits>

Int64SpinBox::Int64SpinBox(QWidget *parent)
    : QAbstractSpinBox(parent)
    , m_min(std::numeric_limits<qint64>::min())
    , m_max(std::numeric_limits<qint64>::max())
{
    lineEdit()->setText(textOf(m_value));
    // textEdited fires for user input but not for setText(), so the setters do not come back
    // through here.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        __int128 v = 0;
        // The number typed counts even where it equals the one behind a held text.
        if (parse(text, &v) && v >= m_min && v <= m_max && (v != m_value || m_held)) {
            m_value = v;
            m_held = false;
            emit valueChanged();
        }
    });
}

void Int64SpinBox::setRange(qint64 minimum, qint64 maximum)
{
    m_unsigned = false;
    m_min = minimum;
    // A maximum below the minimum is raised to it: (5, 3) allows just 5.
    m_max = qMax(minimum, maximum);
    setInternal(m_value);
}

void Int64SpinBox::setUnsignedRange(quint64 maximum)
{
    m_unsigned = true;
    m_min = 0;
    m_max = maximum;
    setInternal(m_value);
}

QVariant Int64SpinBox::variantValue() const
{
    return m_unsigned ? QVariant(qulonglong(m_value)) : QVariant(qlonglong(m_value));
}

void Int64SpinBox::setValue(qint64 value)
{
    setInternal(value);
}

void Int64SpinBox::setUnsignedValue(quint64 value)
{
    setInternal(value);
}

bool Int64SpinBox::setVariantValue(const QVariant &value)
{
    __int128 v = 0;
    bool ok = false;
    switch (value.userType()) {
    case QMetaType::ULongLong:
    // Unsigned types are read apart, since values above the signed maximum would not fit a
    // qlonglong.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        v = value.toULongLong(&ok);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        v = value.toLongLong(&ok);
        break;
    default:
        ok = parse(value.toString().trimmed(), &v);
        break;
    }
    // Out-of-range values are refused here, whereas setValue() clamps them.
    if (!ok || v < m_min || v > m_max)
        return false;
    setInternal(v);
    return true;
}

// The number behind the text stays unchanged, and stepping starts from it.
void Int64SpinBox::hold(const QString &text)
{
    m_held = true;
    m_heldText = text;
    lineEdit()->setText(text);
}

void Int64SpinBox::setInternal(__int128 value)
{
    m_held = false;
    m_value = qBound(m_min, value, m_max);
    lineEdit()->setText(textOf(m_value));
}

QString Int64SpinBox::textOf(__int128 value) const
{
    return value < 0 ? QString::number(qlonglong(value)) : QString::number(qulonglong(value));
}

// The minus sign picks the signed reading; other texts are read as unsigned to reach the upper
// half of the quint64 range.
bool Int64SpinBox::parse(const QString &text, __int128 *value) const
{
    bool ok = false;
    if (text.startsWith(QLatin1Char('-'))) {
        const qlonglong v = text.toLongLong(&ok);
        *value = v;
    } else {
        const qulonglong v = text.toULongLong(&ok);
        *value = v;
    }
    return ok;
}

void Int64SpinBox::stepBy(int steps)
{
    setInternal(m_value + steps);
    emit valueChanged();
}

QValidator::State Int64SpinBox::validate(QString &input, int &) const
{
    if (input.isEmpty() || (input == QLatin1String("-") && m_min < 0))
        return QValidator::Intermediate;
    __int128 v = 0;
    if (!parse(input, &v))
        return QValidator::Invalid;
    // Out of range is only unfinished, so typing can go on: with 10 to 99 allowed, the 5 of 50
    // must be accepted first.
    return v >= m_min && v <= m_max ? QValidator::Acceptable : QValidator::Intermediate;
}

void Int64SpinBox::fixup(QString &input) const
{
    // A text the user cleared or left unfinished goes back to what was shown.
    input = m_held ? m_heldText : textOf(m_value);
}

QAbstractSpinBox::StepEnabled Int64SpinBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (m_value > m_min)
        enabled |= StepDownEnabled;
    if (m_value < m_max)
        enabled |= StepUpEnabled;
    return enabled;
}
