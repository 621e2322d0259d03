#pragma once

#include "widgets/dropindicatortableview.h"
#include "widgets/imagebutton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

//! The subject table's form: the table over a row of up/down/add/remove buttons.
class Ui_MetaDataTable
{
public:
    QVBoxLayout *verticalLayout = nullptr;
    DropIndicatorTableView *tableView = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    ImageButton *pushButton_up = nullptr;
    ImageButton *pushButton_down = nullptr;
    ImageButton *pushButton_add = nullptr;
    ImageButton *pushButton_remove = nullptr;

    void setupUi(QFrame *frame);
    void retranslateUi(QFrame *frame);
};
