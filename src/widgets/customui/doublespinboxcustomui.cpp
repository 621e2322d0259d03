#include "widgets/customui/doublespinboxcustomui.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include <QtDebug>

#include <cmath>
#include <limits>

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
        // A number typed counts even where it equals the one behind a held text.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
            bool ok = false;
            parse(text, &ok);
            if (ok)
                m_held = false;
        });
    }

    //! Shows \a text (empty for no value) in place of a number until the user
    //! types one or steps; a text the user clears goes back to what was shown.
    void hold(const QString &text)
    {
        m_held = true;
        m_heldText = text;
        const QSignalBlocker blocker(this);
        setValue(0.0);
        lineEdit()->setText(text);
    }
    bool isHeld() const { return m_held; }
    void show(double value)
    {
        m_held = false;
        setValue(value);
    }

    QString textFromValue(double value) const override
    {
        return m_held ? m_heldText : DoubleSpinBoxCustomUI::text(value, locale());
    }

    void stepBy(int steps) override
    {
        m_held = false;
        QDoubleSpinBox::stepBy(steps);
    }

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

    bool m_held = false;
    QString m_heldText;
};

DoubleSpinBoxCustomUI::DoubleSpinBoxCustomUI()
    : m_spin(new ExactDoubleSpinBox)
{
    m_spin->hold(QString());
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
    const QString text = shown.toString(value, plain ? 'f' : 'e', QLocale::FloatingPointShortest);
    // Qt drops the sign of a negative zero, which reads back as another double.
    if (value == 0.0 && std::signbit(value) && !text.startsWith(shown.negativeSign()))
        return shown.negativeSign() + text;
    return text;
}

QDoubleSpinBox *DoubleSpinBoxCustomUI::spinBox() const
{
    return m_spin;
}

QVariant DoubleSpinBoxCustomUI::value() const
{
    return m_spin->isHeld() ? m_held : QVariant(m_spin->value());
}

void DoubleSpinBoxCustomUI::setValue(const QVariant &value)
{
    m_held = QVariant();
    if (!value.isValid() || value.isNull()) {
        m_spin->hold(QString());
        return;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    const bool negativeZero = ok && number == 0.0 && std::signbit(number);
    if (ok && std::isfinite(number) && !negativeZero) {
        m_spin->show(number);
        return;
    }
    // No number the box can hold (not a number, an infinity, a zero whose sign
    // Qt's box drops): shown as it is and handed back unchanged until the user
    // types a number.
    if (!ok)
        qWarning() << "DoubleSpinBoxCustomUI::setValue - not a number:" << value;
    m_held = value;
    m_spin->hold(!ok ? value.toString() : negativeZero ? text(number, m_spin->locale()) : m_spin->locale().toString(number));
}
