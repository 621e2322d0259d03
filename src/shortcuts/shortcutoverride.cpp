#include "shortcuts/shortcutoverride.h"

#include <QDebug>

namespace ShortCutOverride {

namespace {

//! The sequence a stored text names; empty when any of its keys is unknown to Qt
//! ("Ctrl+Bogus" parses as Ctrl and an unknown key).
QKeySequence parsedSequence(const QString &text)
{
    const QKeySequence sequence(text, QKeySequence::PortableText);
    for (int i = 0; i < sequence.count(); ++i) {
        const int key = sequence[uint(i)] & ~int(Qt::KeyboardModifierMask);
        if (key == 0 || key == Qt::Key_unknown)
            return QKeySequence();
    }
    return sequence;
}

} // namespace

bool parse(const QVariant &stored, QList<QKeySequence> *sequences)
{
    // A list read back from text may arrive as a string list.
    if (stored.userType() != QMetaType::QVariantList && stored.userType() != QMetaType::QStringList)
        return false;
    sequences->clear();
    for (const QVariant &item : stored.toList()) {
        QKeySequence sequence;
        if (item.userType() == QMetaType::QKeySequence) {
            sequence = item.value<QKeySequence>();
        } else if (item.userType() == QMetaType::QString) {
            sequence = parsedSequence(item.toString());
            if (sequence.isEmpty())
                qWarning() << "failed to construct key sequence from string:" << item.toString();
        }
        if (!sequence.isEmpty())
            sequences->append(sequence);
    }
    return true;
}

QStringList toStored(const QList<QKeySequence> &sequences)
{
    QStringList texts;
    for (const QKeySequence &sequence : sequences) {
        if (!sequence.isEmpty())
            texts.append(sequence.toString(QKeySequence::PortableText));
    }
    return texts;
}

} // namespace ShortCutOverride
