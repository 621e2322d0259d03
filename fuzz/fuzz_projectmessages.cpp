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

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHostAddress>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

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

// Qt 5.15's JSON parser loses its half-built document on some texts (a key twice
// with an object value); that is not the handler's doing.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QJsonDocument::fromJson\n";
}

extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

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
    const QVariant value = QJsonDocument::fromJson(body).toVariant();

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
    return 0;
}
