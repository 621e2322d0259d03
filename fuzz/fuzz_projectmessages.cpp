// The project messages other clients publish, with arbitrary values: the first
// byte picks the message key, the rest is its JSON body. They reach a tree of
// one project with nested folders, and the model must stay consistent (checked
// after every change by Qt's model tester) whatever ids, types or places the
// values name. The metadata service is a closed port: lookups fail at once.
// fuzz-sources: projects/projectmodel.cpp projects/projectmodeldrop.cpp projects/projectmodelediting.cpp projects/projecttreeitems.cpp projects/projectlevel.cpp projects/projectdroppayload.cpp projects/sequencemodel.cpp browser/assetentry.cpp
// fuzz-libs: kelm_session kelm_assets Qt5::Test Qt5::Widgets
#include "clients/json/kelmapi.h"
#include "data/projectdata.h"
#include "projects/projectmodel.h"
#include "projects/projectmodel_p.h"
#include "util/json.h"
#include "browser/assetdatastore.h"
#include "browser/mediametadatamodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDeadlineTimer>
#include <QHostAddress>

#include <cstddef>
#include <cstdint>

// A drag out of the tree fills its data through the media model, in the
// browser library this target does not link; no message starts a drag.
void MediaMetaDataModel::handleDrag(PromisedDragFiles *, const QList<AssetEntry *> &, const DragFolder *)
{
}

namespace {

const char *const Keys[] = { "sequence:lock",         "sequence:release",      "project:entry:lock",
                             "project:entry:release", "project:folder:removed", "project:folder:added",
                             "project:folder:moved",  "project:folder:renamed", "project:entry:removed",
                             "project:entry:added",   "project:entry:moved",   "project:entry:renamed",
                             "project:unknown",       "other:key" };

QApplication *application()
{
    static int argc = 1;
    static char name[] = "fuzz_projectmessages";
    static char *argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    return app;
}

Kelm::FolderData folder(int id, int parent)
{
    Kelm::FolderData f;
    f.setProjectID(1);
    f.setProjectFolderID(id);
    f.setParentFolderID(parent);
    f.setName(QStringLiteral("folder %1").arg(id));
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        application();
        KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), 1, 0);
        KelmAPI::instance()->setRetry(false);
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    const QString key = QString::fromLatin1(Keys[data[0] % (sizeof(Keys) / sizeof(Keys[0]))]);
    const QByteArray body(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QVariant value = Util::JSON::toVariant(body);

    Kelm::ProjectData project;
    project.setProjectID(1);
    project.setName(QStringLiteral("project"));
    ProjectModel model({ project });
    model.addFolder(folder(10, -1), false, true);
    model.addFolder(folder(11, 10), false, true);
    model.addFolder(folder(12, 11), false, true);
    model.addFolder(folder(13, -1), false, true);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto *receiver = model.findChild<ProjectModel::ProjectModelPrivate *>();
    receiver->handleMessage(key, value);
    // A folder the message names may be read on a thread of the model's own (the
    // closed port fails it at once): each input ends with its readers, so that
    // none outlives its model or the run.
    QDeadlineTimer readers(10000);
    while (model.isReadingLevels() && !readers.hasExpired()) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
