#pragma once

#include <QAbstractSpinBox>

//! A spin box over 64-bit whole numbers, signed or unsigned, for values a
//! QSpinBox would cut to 32 bits.
class Int64SpinBox : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit Int64SpinBox(QWidget *parent = nullptr);

    //! A signed range; values are kept within it.
    void setRange(qint64 minimum, qint64 maximum);
    //! An unsigned range from 0.
    void setUnsignedRange(quint64 maximum);
    bool isUnsigned() const { return m_unsigned; }

    qint64 value() const { return qint64(m_value); }
    quint64 unsignedValue() const { return quint64(m_value); }
    //! The value as a qlonglong or qulonglong, as the range is signed or not.
    QVariant variantValue() const;
    void setValue(qint64 value);
    void setUnsignedValue(quint64 value);
    //! Sets the value from a variant of any numeric or text form; false (value
    //! unchanged) when it is not a whole number within the range.
    bool setVariantValue(const QVariant &value);
    //! Shows \a text (empty for no value) in place of a number until the user
    //! types one or steps; a text cleared by the user is not such a state.
    void hold(const QString &text);
    bool isHeld() const { return m_held; }

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

signals:
    void valueChanged();

protected:
    StepEnabled stepEnabled() const override;

private:
    bool parse(const QString &text, __int128 *value) const;
    void setInternal(__int128 value);
    QString textOf(__int128 value) const;

    bool m_unsigned = false;
    __int128 m_min;
    __int128 m_max;
    __int128 m_value = 0;
    bool m_held = false;
    QString m_heldText;
};
