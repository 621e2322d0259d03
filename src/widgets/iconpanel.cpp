/*
 * Shows named pictures as tiles, either to be ticked or, when editable, to be renamed, replaced,
 * added and deleted. The lists names and images hold the content, and onTimeout() rebuilds the
 * item model from them. User edits change the lists first, then emit the matching panel signal,
 * and mostly queue a rebuild. Calls from the owner, such as setItems() and setSelected(), block
 * the panel's signals, so they are not announced as user changes.
 */
#include "widgets/iconpanel.h"

#include "util/filenames.h"
#include "util/imageutils.h"
#include "widgets/iconpanelview.h"
#include "widgets/imagebutton.h"
#include "widgets/widgetresources.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTimer>
#include <QtDebug>

namespace {

constexpr int kTilesPerRow = 16;
// Shared by all panels: the dialog runs its own event loop, in which another edit request could
// arrive.
bool g_dialogOpen = false;

QPair<QPixmap, QString> openImageFileDialog()
{
    const QString path = QFileDialog::getOpenFileName(
        nullptr, IconPanel::tr("Open File"), Util::startFolder(),
        IconPanel::tr("Images (*.png *.jpg *.jpeg)"));
    const QFileInfo info(path);
    // A cancelled dialog, a missing or unreadable file and a picture that cannot be decoded all
    // end in the same null image, which callers take as "nothing chosen".
    const QImage picture = path.isEmpty() || !info.exists() || !info.isReadable()
        ? QImage()
        : Util::pictureFromFile(path, Util::shownPictureBox());
    if (picture.isNull())
        return {QPixmap(), QString()};
    return {QPixmap::fromImage(picture), info.baseName()};
}

QPair<QPixmap, QString> (*g_openImage)() = openImageFileDialog;

} // namespace

// A QObject child of the panel, which deletes it; that is why the panel's destructor can be
// defaulted.
class IconPanel::IconPanelPrivate : public QObject
{
public:
    explicit IconPanelPrivate(IconPanel *q) : QObject(q), q(q), model(new QStandardItemModel(this)) {}

    void setupUi();
    void onTimeout();
    void updateViewSize();
    // The rebuild waits for the event loop, because it clears the model. Done at once, it would
    // delete the item whose change is still being handled in onStandardItemChanged().
    void queueRebuild() { QTimer::singleShot(0, this, [this] { onTimeout(); }); }
    void onFilesDropped(const QFileInfoList &files);
    void onDataChanged() { emit q->selectionChanged(); }
    void onStandardItemChanged(QStandardItem *item);
    void onImageEditTriggered(const QModelIndex &index);
    void onDeleteEntry();

    IconPanel *q;
    QLabel *spacer = nullptr;
    IconPanelView *view = nullptr;
    ImageButton *lock = nullptr;
    QStandardItemModel *model;
    bool editable = false;
    int tilesPerRow = kTilesPerRow;
    QStringList names;
    QList<QPixmap> images;
    QShortcut *deleteShortcut = nullptr;
    QSize cellSize = QSize(65, 65);
};

void IconPanel::IconPanelPrivate::setupUi()
{
    Kelm::initWidgetResources();
    if (q->objectName().isEmpty())
        q->setObjectName(QStringLiteral("IconPanel"));
    q->resize(255, 176);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setVerticalStretch(1);
    q->setSizePolicy(policy);
    q->setFrameShape(QFrame::NoFrame);
    q->setFrameShadow(QFrame::Plain);
    auto layout = new QHBoxLayout(q);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    spacer = new QLabel(q);
    spacer->setObjectName(QStringLiteral("spacer"));
    spacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    spacer->setMinimumSize(24, 0);
    spacer->setMaximumSize(24, 16777215);
    layout->addWidget(spacer);
    layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    view = new IconPanelView(q);
    view->setObjectName(QStringLiteral("listView"));
    view->setMouseTracking(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setFrameShadow(QFrame::Plain);
    view->setLineWidth(0);
    view->setResizeMode(QListView::Adjust);
    layout->addWidget(view, 1);
    layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    lock = q->createLockButton(q);
    layout->addWidget(lock);
}

void IconPanel::IconPanelPrivate::onTimeout()
{
    // Dropped before each rebuild, as the connection is made again below for editable panels;
    // otherwise the handler would run once more per change after every rebuild.
    disconnect(model, &QStandardItemModel::itemChanged, this, &IconPanelPrivate::onStandardItemChanged);
    // Silent until the function returns, so filling the model causes neither selectionChanged()
    // nor itemChanged(). The view hears nothing either, which is why it gets the model anew at the
    // end.
    const QSignalBlocker blocker(model);
    model->clear();
    for (int i = 0; i < names.size(); ++i) {
        auto item = new QStandardItem(names.at(i));
        item->setData(i < images.size() ? images.at(i) : QPixmap(), Qt::DecorationRole);
        // Only tiles for picking carry a check box, and each starts unchecked, so a rebuild loses
        // the ticks and setSelected() has to come after it.
        if (editable) {
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        } else {
            item->setCheckable(true);
            item->setCheckState(Qt::Unchecked);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        }
        model->appendRow(item);
    }
    const int n = model->rowCount();
    int target = 0;
    if (editable) {
        connect(model, &QStandardItemModel::itemChanged, this, &IconPanelPrivate::onStandardItemChanged);
        // One blank tile at the end serves to add an entry.
        target = n + 1;
    } else if (n == 0) {
        target = tilesPerRow;
    } else if (n < tilesPerRow) {
        target = n;
    } else {
        // Rounds up to full rows of blank, disabled tiles: with 16 per row, 20 names give (20 +
        // 15) / 16 = 2 rows, so 32 tiles, 12 of them blank. Fewer than 16 names get no padding.
        target = (n + tilesPerRow - 1) / tilesPerRow * tilesPerRow;
    }
    for (int i = n; i < target; ++i) {
        auto item = new QStandardItem;
        item->setFlags(editable ? (Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled) : Qt::NoItemFlags);
        model->appendRow(item);
    }
    // Setting the same model again would do nothing, so it is taken away first to make the view
    // read all rows afresh.
    view->setModel(nullptr);
    view->setModel(model);
}

void IconPanel::IconPanelPrivate::updateViewSize()
{
    view->setIconSize(QSize(cellSize.width(), cellSize.height() - 20));
    if (editable) {
        // Lifts the fixed size that the lines below set for a panel used for picking.
        view->setMinimumSize(0, 0);
        view->setMaximumSize(16777215, 16777215);
        return;
    }
    const int n = names.size();
    int columns = tilesPerRow;
    int rows = 1;
    if (n >= 1 && n < tilesPerRow)
        columns = n;
    else if (n > 0)
        rows = (n + tilesPerRow - 1) / tilesPerRow;
    // With cells of 65 by 65, 5 names give one row 73 high and 5 * 69 + 11 = 356 wide; 20 names
    // give two rows, 142 high and 1115 wide. The 4 added to each cell matches the spacing set in
    // the constructor.
    view->setFixedHeight((cellSize.height() + 4) * rows + 4);
    view->setFixedWidth((cellSize.width() + 4) * columns + 11);
}

void IconPanel::IconPanelPrivate::onStandardItemChanged(QStandardItem *item)
{
    const int row = item->row();
    const QString text = item->text();
    const QPixmap image = qvariant_cast<QPixmap>(item->data(Qt::DecorationRole));
    qDebug() << "onStandardItemChanged" << text << row;
    // Rows within names are existing entries, and any later row is the blank tile. With 3 names,
    // text typed into row 3 becomes the fourth name, and the queued rebuild adds a new blank tile
    // at row 4. A blank tile left without text is ignored.
    if (row < names.size()) {
        if (names.at(row) != text) {
            names[row] = text;
            emit q->itemChanged(row, text);
        }
        // Pixmaps have no comparison by content, so the cache key tells whether another one was
        // set.
        if (image.cacheKey() != images.value(row).cacheKey()) {
            images[row] = image;
            emit q->itemChanged(row, image);
        }
    } else if (!text.isEmpty()) {
        qDebug() << "added item";
        names.append(text);
        images.append(image);
        emit q->itemAdded(text, image);
        queueRebuild();
    }
}

void IconPanel::IconPanelPrivate::onImageEditTriggered(const QModelIndex &index)
{
    qDebug() << "onImageEditTriggered:" << index;
    if (g_dialogOpen)
        return;
    g_dialogOpen = true;
    const QPair<QPixmap, QString> chosen = g_openImage();
    g_dialogOpen = false;
    if (chosen.first.isNull())
        return;
    const int row = index.row();
    // On an existing tile the picture is replaced and the name stays. On the blank tile a new
    // entry is made, named after the file.
    if (row >= 0 && row < names.size()) {
        images[row] = chosen.first;
        emit q->itemChanged(row, chosen.first);
        // The model still shows the old picture, since only the lists were changed.
        queueRebuild();
    } else if (!chosen.second.isEmpty()) {
        qDebug() << "added item";
        names.append(chosen.second);
        images.append(chosen.first);
        emit q->itemAdded(chosen.second, chosen.first);
        queueRebuild();
    }
}

void IconPanel::IconPanelPrivate::onFilesDropped(const QFileInfoList &files)
{
    qDebug() << "onFilesDropped:" << files.size();
    const int before = names.size();
    for (const QFileInfo &info : files) {
        if (!info.exists() || !info.isFile())
            continue;
        const QString name = info.completeBaseName();
        QPixmap image;
        if (info.isReadable()) {
            const QImage picture = Util::pictureFromFile(info.absoluteFilePath(), Util::shownPictureBox());
            if (!picture.isNull())
                image = QPixmap::fromImage(picture);
        }
        // names grows within the loop, so duplicates in one drop are caught too: of a/sun.png and
        // b/sun.jpg only the first is added.
        if (image.isNull() || names.contains(name))
            continue;
        names.append(name);
        images.append(image);
        emit q->itemAdded(name, image);
    }
    if (names.size() != before)
        queueRebuild();
}

void IconPanel::IconPanelPrivate::onDeleteEntry()
{
    if (!editable)
        return;
    const QModelIndex current = view->currentIndex();
    // The blank tile lies beyond names and cannot be deleted.
    if (!current.isValid() || current.row() >= names.size())
        return;
    qDebug() << "removed item";
    const int row = current.row();
    names.removeAt(row);
    if (row < images.size())
        images.removeAt(row);
    emit q->itemRemoved(row);
    queueRebuild();
}

IconPanel::IconPanel(QWidget *parent, Qt::WindowFlags flags)
    : FieldsPanel(parent, flags)
    , d(new IconPanelPrivate(this))
{
    d->setupUi();
    d->view->setSpacing(4);
    d->updateViewSize();
    // Ticking a tile reaches the panel as dataChanged(), and so does an edit of its name or
    // picture, so both emit selectionChanged().
    connect(d->model, &QStandardItemModel::dataChanged, d, [this] { d->onDataChanged(); });
    connect(d->view, &IconPanelView::imageEditTriggered, d,
            [this](const QModelIndex &index) { d->onImageEditTriggered(index); });
}

IconPanel::~IconPanel() = default;

void IconPanel::setTitle(const QString &)
{
}

void IconPanel::setItems(const QStringList &texts, const QList<QPixmap> &images)
{
    const QSignalBlocker blocker(this);
    d->names = texts;
    d->images = images;
    d->onTimeout();
    d->updateViewSize();
}

void IconPanel::setEditable(bool editable)
{
    FieldsPanel::setEditable(editable);
    d->editable = editable;
    d->view->setEditable(editable);
    if (!editable) {
        delete d->deleteShortcut;
        d->deleteShortcut = nullptr;
    } else if (!d->deleteShortcut) {
        // Limited to the view and its children, so Delete pressed elsewhere in the window removes
        // no entry.
        d->deleteShortcut = new QShortcut(QKeySequence::Delete, d->view, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(d->deleteShortcut, &QShortcut::activated, d, [this] { d->onDeleteEntry(); });
    }
    // The tiles' flags depend on the mode, so they are rebuilt at once; ticks are lost.
    d->onTimeout();
    d->updateViewSize();
}

void IconPanel::setSelected(const QStringList &texts)
{
    // Changing check states would otherwise come back as selectionChanged().
    const QSignalBlocker blocker(this);
    for (int row = 0; row < d->model->rowCount(); ++row) {
        QStandardItem *item = d->model->item(row);
        if (item && item->isCheckable())
            item->setCheckState(texts.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList IconPanel::selected() const
{
    QStringList texts;
    for (int row = 0; row < d->model->rowCount(); ++row) {
        QStandardItem *item = d->model->item(row);
        if (item && item->checkState() == Qt::Checked)
            texts.append(item->text());
    }
    return texts;
}

void IconPanel::setColumnCount(int)
{
}

int IconPanel::count() const
{
    int checkable = 0;
    for (int row = 0; row < d->model->rowCount(); ++row) {
        // Blank tiles are not checkable, so 20 names padded to 32 tiles count as 20. An editable
        // panel has no checkable tiles and gives 0.
        if (d->model->item(row) && d->model->item(row)->isCheckable())
            ++checkable;
    }
    return checkable;
}

void IconPanel::setIconSize(const QSize &size)
{
    if (size == d->cellSize)
        return;
    d->cellSize = size;
    d->updateViewSize();
}

void IconPanel::setLockVisible(bool visible)
{
    FieldsPanel::setLockVisible(visible);
    // The spacer on the left goes with the lock button on the right, so both sides change
    // together.
    d->spacer->setVisible(visible);
}

void IconPanel::dropFiles(const QFileInfoList &files)
{
    d->onFilesDropped(files);
}

IconPanelView *IconPanel::view() const
{
    return d->view;
}

QStandardItemModel *IconPanel::model() const
{
    return d->model;
}

QPair<QPixmap, QString> IconPanel::openImageFile()
{
    return g_openImage();
}

void IconPanel::setImageFileFunction(QPair<QPixmap, QString> (*open)())
{
    // Applies to all panels, as the pointer is shared; null brings the file dialog back.
    g_openImage = open ? open : openImageFileDialog;
}
