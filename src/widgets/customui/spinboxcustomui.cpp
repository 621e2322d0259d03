/*
 * Fixes the field type of the whole-number editor to int.
 */
#include "widgets/customui/spinboxcustomui.h"

SpinBoxCustomUI::SpinBoxCustomUI()
    : LongSpinBoxCustomUI(QMetaType::Int)
{
}
