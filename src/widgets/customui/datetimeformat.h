#pragma once

class QDateTimeEdit;

//! Widens a locale's two-digit year in the editor's display format to four digits.
void useFourDigitYears(QDateTimeEdit *edit);
