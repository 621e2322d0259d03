/*
 * Joins the model, view and delegate of a job's entry table and keeps the row heights in
 * proportion to the picture column. A column resize, a changed ratio setting and a new job all end
 * in onSectionResized(), which works out the height. Activated rows leave as signals, for others
 * to act on.
 */
#include "archive/zuvjobbrowser.h"

#include "archive/zuvjobmodel.h"
#include "archive/zuvjobmodelitemdelegate.h"
#include "archive/zuvjobview.h"
#include "util/settings.h"

#include <QApplication>
#include <QHeaderView>
#include <QVBoxLayout>

namespace {

const Settings::Key aspectRatioKey("playback/display-aspect-ratio");

} // namespace

ZuvJobBrowser::ZuvJobBrowser(QWidget *parent)
    : QWidget(parent), m_model(new ZuvJobModel(this)), m_view(new ZuvJobView(this)),
      m_delegate(new ZuvJobModelItemDelegate(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    connect(m_model, &ZuvJobModel::error, this, &ZuvJobBrowser::error);
    connect(m_view, &QAbstractItemView::activated, this, &ZuvJobBrowser::onEntryActivated);
    connect(m_view, &ZuvJobView::openEntry, this, &ZuvJobBrowser::onOpenEntry);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, &ZuvJobBrowser::onSectionResized);
    // SLOT() names the method in a string, so a rename is not caught by the compiler. The direct
    // call that follows applies the current setting.
    Settings::instance()->connectChanged(aspectRatioKey, this, SLOT(onAspectRatioChanged()));
    onAspectRatioChanged();
}

void ZuvJobBrowser::setJob(const Zuv::ZuvJobPtr &job)
{
    m_model->setJob(job);
    // A new job need not resize any column, so the handler is called by hand; it ignores the old
    // size.
    onSectionResized(ZuvJobModel::PictureColumn, 0, m_view->columnWidth(ZuvJobModel::PictureColumn));
}

void ZuvJobBrowser::onAspectRatioChanged()
{
    const Media::AspectRatio ratio = Settings::instance()->value(aspectRatioKey).value<Media::AspectRatio>();
    m_delegate->setAspectRatio(ratio);
    onSectionResized(ZuvJobModel::PictureColumn, 0, m_view->columnWidth(ZuvJobModel::PictureColumn));
}

void ZuvJobBrowser::onSectionResized(int index, int, int newsize)
{
    if (index != ZuvJobModel::PictureColumn)
        return;
    const Media::AspectRatio ratio = m_delegate->aspectRatio();
    const double number = ratio.isValid() ? ratio.toDouble() : 1.0;
    // 16 pixels come off the width first: 176 at a ratio of 2.0 gives 160 / 2 = 80. A column
    // narrower than 16 would go negative, hence the minimum of 1.
    const int height = qMax(1, int((newsize - 16) / number));
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_view->setRowHeight(row, height);
    // Gives rows that appear later the same height.
    m_view->verticalHeader()->setDefaultSectionSize(height);
}

void ZuvJobBrowser::onEntryActivated(const QModelIndex &index)
{
    const Zuv::ZuvJobPtr job = m_model->job();
    if (!job || !index.isValid())
        return;
    const Zuv::ZuvJobEntry entry = job->entry(index.row());
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
        emit clipActivated(entry.clip());
    else
        emit zuvJobEntryActivated(job, entry);
}

void ZuvJobBrowser::onOpenEntry(const Zuv::ZuvJobEntry &entry)
{
    emit clipActivated(entry.clip());
}
