/*
 * Builds the widgets of the subject table's form on a given frame and gives them their texts.
 * setupUi creates the table, the button row and the layouts, then calls retranslateUi, which works
 * on the buttons made before it. The frame is the parent of the widgets, so it deletes them; the
 * pointers kept here own nothing.
 */
#include "widgets/ui_metadatatable.h"

#include "widgets/widgetresources.h"

#include <QCoreApplication>

namespace {

// One base name yields the three state pictures: "up" loads ":/buttons/up", ":/buttons/up_hover"
// and ":/buttons/up_on".
ImageButton *makeButton(QFrame *frame, const QString &name, const QString &image)
{
    auto button = new ImageButton(frame);
    button->setObjectName(name);
    button->setCheckable(false);
    button->setImage(QPixmap(QStringLiteral(":/buttons/") + image));
    button->setHoverImage(QPixmap(QStringLiteral(":/buttons/%1_hover").arg(image)));
    button->setPressedImage(QPixmap(QStringLiteral(":/buttons/%1_on").arg(image)));
    return button;
}

} // namespace

void Ui_MetaDataTable::setupUi(QFrame *frame)
{
    // Comes before makeButton, which loads its pictures from resource paths.
    Kelm::initWidgetResources();
    // A name the caller has already given the frame is kept.
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("MetaDataTable"));
    frame->resize(384, 293);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Plain);
    verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    tableView = new DropIndicatorTableView(frame);
    tableView->setObjectName(QStringLiteral("tableView"));
    verticalLayout->addWidget(tableView);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // The expanding spacer comes first and takes the spare width, which pushes the buttons to the
    // right edge.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_up = makeButton(frame, QStringLiteral("pushButton_up"), QStringLiteral("up"));
    pushButton_down = makeButton(frame, QStringLiteral("pushButton_down"), QStringLiteral("down"));
    pushButton_add = makeButton(frame, QStringLiteral("pushButton_add"), QStringLiteral("add"));
    pushButton_remove = makeButton(frame, QStringLiteral("pushButton_remove"), QStringLiteral("remove"));
    for (ImageButton *b : {pushButton_up, pushButton_down, pushButton_add, pushButton_remove})
        horizontalLayout->addWidget(b);
    verticalLayout->addLayout(horizontalLayout);
    // Has to come after the buttons exist, as it dereferences all four pointers.
    retranslateUi(frame);
}

void Ui_MetaDataTable::retranslateUi(QFrame *)
{
    // "MetaDataTable" is the context under which the translations are looked up; with another
    // context the texts stay untranslated.
    const auto texts = [](ImageButton *button, const char *tip) {
        button->setToolTip(QCoreApplication::translate("MetaDataTable", tip));
        button->setText(QCoreApplication::translate("MetaDataTable", "..."));
    };
    texts(pushButton_up, "Up");
    texts(pushButton_down, "Down");
    texts(pushButton_add, "Add");
    texts(pushButton_remove, "Remove");
}
