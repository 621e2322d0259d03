#pragma once

#include <QString>

namespace Kelm {

//! One row of a table between an enumeration's values and its key texts.
struct EnumText {
    int value;
    const char *text;
};

//! The value whose text is \a text (exact match); \a found tells whether one was.
template<size_t N>
int enumFromText(const EnumText (&table)[N], const QString &text, int fallback, bool *found = nullptr)
{
    for (const EnumText &row : table) {
        if (text == QLatin1String(row.text)) {
            if (found)
                *found = true;
            return row.value;
        }
    }
    if (found)
        *found = false;
    return fallback;
}

//! The text of \a value, or null when the table has none.
template<size_t N>
const char *enumToText(const EnumText (&table)[N], int value)
{
    for (const EnumText &row : table) {
        if (row.value == value)
            return row.text;
    }
    return nullptr;
}

} // namespace Kelm
