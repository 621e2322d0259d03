#include "widgets/customui/doublespinboxcustomui.h"

#include <QDoubleSpinBox>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Qt's spin box rounds to its decimals and stops at its range, both small; this
// one keeps every digit a double has over the whole range, and shows each value
// in its shortest form that reads back as the same double.
class ExactDoubleSpinBox : public QDoubleSpinBox
{
public:
    ExactDoubleSpinBox()
    {
        // The most decimals Qt allows: rounding to them keeps any double as it is.
        setDecimals(std::numeric_limits<double>::max_exponent10 + std::numeric_limits<double>::digits10);
        setRange(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    }

    QString textFromValue(double value) const override { return DoubleSpinBoxCustomUI::text(value, locale()); }

    double valueFromText(const QString &text) const override
    {
        bool ok = false;
        const double value = parse(text, &ok);
        return ok ? value : this->value();
    }

    QValidator::State validate(QString &text, int &) const override
    {
        bool ok = false;
        parse(text, &ok);
        if (ok)
            return QValidator::Acceptable;
        // What may still become a number as the user types: a sign, a point, an
        // exponent, digits grouped or not.
        QString bare = text.trimmed();
        bare.remove(locale().groupSeparator());
        bare.replace(locale().decimalPoint(), QLatin1Char('.'));
        static const QRegularExpression partial(QStringLiteral("^[+-]?[0-9]*(\\.[0-9]*)?([eE][+-]?[0-9]*)?$"));
        return partial.match(bare).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
    }

    QSize sizeHint() const override { return sized(QDoubleSpinBox::sizeHint()); }
    QSize minimumSizeHint() const override { return sized(QDoubleSpinBox::minimumSizeHint()); }

private:
    double parse(const QString &text, bool *ok) const
    {
        const QString trimmed = text.trimmed();
        double value = locale().toDouble(trimmed, ok);
        if (!*ok)
            value = QLocale::c().toDouble(trimmed, ok);
        if (*ok && !std::isfinite(value))
            *ok = false;
        return value;
    }

    // Sized for the text of a long value, not for that of the range's ends,
    // which run to hundreds of digits.
    QSize sized(QSize hint) const
    {
        const int digits = fontMetrics().horizontalAdvance(QStringLiteral("-0.000000000000000e+000"));
        hint.setWidth(qMin(hint.width(), digits + 30));
        return hint;
    }
};

} // namespace

DoubleSpinBoxCustomUI::DoubleSpinBoxCustomUI()
    : m_spin(new ExactDoubleSpinBox)
{
    connect(m_spin, &QDoubleSpinBox::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_spin);
}

QString DoubleSpinBoxCustomUI::text(double value, const QLocale &locale)
{
    // Whole numbers of up to 15 digits and everyday fractions as written;
    // the very large and the very small in exponent form, still every digit.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e15);
    QLocale shown(locale);
    shown.setNumberOptions(shown.numberOptions() | QLocale::OmitGroupSeparator);
    return shown.toString(value, plain ? 'f' : 'e', QLocale::FloatingPointShortest);
}

QVariant DoubleSpinBoxCustomUI::value() const
{
    return m_spin->value();
}

void DoubleSpinBoxCustomUI::setValue(const QVariant &value)
{
    m_spin->setValue(value.toDouble());
}
