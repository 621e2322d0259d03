#pragma once

// A metadata server that has parsed a small AAF edit, and the database's
// answers for it: the AAF import dialog's tests and its picture.

#include "assets/assetsfixture.h"
#include "nle/aafimportdialog_p.h"
#include "support/httpstandin.h"

#include <QCheckBox>

#include <atomic>
#include <numeric>

namespace {

// The edit's rate as the parser writes it and clip 5's first label in the
// database: 25 fps from 10:00:00:00 unless a test records elsewhere. A camera
// that splits a recording into files (R3D) gives the lengths of its pieces:
// clips 5, 6 and on of one capture, each starting where the one before ends.
struct AafCamera
{
    QString editRate = QStringLiteral("25/1");
    Media::Timecode start = Media::Timecode(10, 0, 0, 0, pal);
    QList<int> chunks;
    //! Frames of the sequence's first entry; its markers follow it.
    int firstLength = 25;
};

// What the server's parser says of a small edit: two clips (one of them in the
// database as clip 5), a subclip, a two-entry sequence of 25 frames each (from
// the clip's first frame and from its 100th; the first as long as the camera
// says) with markers at its start, on its
// cut and near its end, and a clip marker.
QVariantMap description(const AafCamera &camera = AafCamera())
{
    const QString file = camera.chunks.isEmpty() ? QStringLiteral("A001.mov") : QStringLiteral("A001.R3D");
    const QVariantMap first{{"mobid", "fm1"},
                            {"sourcemobid", "sm1"},
                            {"name", file},
                            {"metadata", QVariantMap{{"Scene", "12"}, {"Oddity", "x"}}},
                            {"tracks", QVariantList{QVariantMap{{"length", 250},
                                                                {"editrate", QStringList{"25", "1"}},
                                                                {"locators", QStringList{"/media/" + file}},
                                                                {"slotid", 1}}}}};
    const QVariantMap second{{"mobid", "fm2"},
                             {"sourcemobid", "sm2"},
                             {"name", "B002.mov"},
                             {"tracks", QVariantList{QVariantMap{{"locators", QStringList{"/lost/B002.mov"}}}}}};
    const auto marker = [](const QString &name, int position) {
        return QVariantMap{{"name", name}, {"comment", name}, {"position", position}, {"color", "#00ff00"}};
    };
    const auto segment = [](int start, int length) {
        return QVariantMap{{"clip", "sm1"}, {"starttime", start}, {"length", length}};
    };
    return QVariantMap{
        {"editrate", camera.editRate},
        {"clips", QVariantList{first, second}},
        {"markers",
         QVariantMap{{"sm1", QVariantList{marker("clip note", 10)}},
                     {"seq1", QVariantList{marker("a", 0), marker("b", 0), marker("cut", camera.firstLength),
                                           marker("end", camera.firstLength + 24)}}}},
        {"sequences",
         QVariantMap{{"seq1", QVariantMap{{"name", "Cut"},
                                          {"sequencecomponents",
                                           QVariantList{QVariantMap{
                                               {"clips", QVariantList{segment(0, camera.firstLength),
                                                                      segment(100, 25)}}}}}}}}},
        {"subclips", QVariantList{QVariantMap{
                         {"clip", "sm1"},
                         {"starttime", 100},
                         {"length", 50},
                         {"name", "Good take"},
                         {"comments", QVariantMap{{"Comments", "nice"}, {"Proxy File", "p.mov"}}}}}}};
}

// The stand-in's answers: the description for "/aaf/", clip 5 (ten seconds
// long), no custom fields or log entries, a new id for every creation (sequence
// entries refused while \a failEntries is set), and 404 for anything else.
TestSupport::HttpStandIn::Handler aafServer(std::atomic<int> &nextId, std::atomic<bool> &failEntries,
                                            const AafCamera &camera = AafCamera())
{
    using TestSupport::HttpStandIn;
    return [&nextId, &failEntries, camera](const TestSupport::HttpStandInRequest &request) -> TestSupport::HttpStandInReply {
        const QByteArray path = request.target;
        if (request.method == "GET" && path.startsWith("/aaf/"))
            return HttpStandIn::json(description(camera));
        if (request.method == "GET" && path == "/captures/2005/clips") {
            QVariantList ids;
            for (int c = 0; c < camera.chunks.size(); ++c)
                ids << 5 + c;
            return HttpStandIn::json(ids);
        }
        const int chunk = path.startsWith("/clips/") ? path.mid(7).split('?').first().toInt() - 5 : -1;
        if (request.method == "GET" && (chunk == 0 || (chunk > 0 && chunk < camera.chunks.size()))) {
            Kelm::ClipData clip = clipWithVideo(5, QStringLiteral("A001"), QStringLiteral("/media/A001.mov"));
            clip.setClipID(5 + chunk);
            clip.asset().setAssetType(Kelm::AssetData::Clip);
            Kelm::VideoEssenceData video = clip.video().first();
            video.setSize(Media::FrameSize(1920, 1080));
            const Media::FrameRate rate = camera.start.frameRate();
            const QList<int> lengths = camera.chunks.isEmpty() ? QList<int>{10 * rate.nominalFps()} : camera.chunks;
            const int before = std::accumulate(lengths.cbegin(), lengths.cbegin() + chunk, 0);
            video.setFrameRate(rate);
            video.setTimecodeStart(camera.start + before);
            video.setTimecodeEnd(camera.start + (before + lengths.at(chunk) - 1));
            clip.setVideo({video});
            return HttpStandIn::qvariant(clip.toJSON());
        }
        if (request.method == "GET" && (path.startsWith("/custom_metadata_fields") || path.startsWith("/log_entries?")))
            return HttpStandIn::json(QVariantList());
        if (request.method == "POST") {
            if (failEntries && path.startsWith("/sequence_entries"))
                return HttpStandIn::json(QVariantMap{{"details", "refused"}}, 500);
            // A new sequence comes back whole.
            if (path == "/sequences")
                return HttpStandIn::json(QVariantMap{{"sequence_id", nextId++}, {"name", "new"}});
            return HttpStandIn::json(nextId++);
        }
        if (request.method == "PUT")
            return HttpStandIn::json(QVariantMap());
        return HttpStandIn::json(QVariantMap(), 404);
    };
}

// The database knows clip 5 by the name "A001" and nothing else; the search
// finds "Cut" taken in project 9.
AafImportDialog::AafImportDialogPrivate *answerLookups(AafImportDialog &dialog)
{
    auto *d = dialog.findChild<AafImportDialog::AafImportDialogPrivate *>();
    d->lookups.sourceMobForFileMob = [](const QString &) { return QUuid(); };
    d->lookups.fileIdsForSourceMob = [](const QString &) { return QList<int>(); };
    d->lookups.clipIdForFile = [](int) { return -1; };
    d->lookups.clipIdsForChunkGroup = [](const Kelm::CaptureData &) { return QList<int>(); };
    d->lookups.clipIdsForName = [](const QString &name) {
        return name == QLatin1String("A001") ? QList<int>{5} : QList<int>();
    };
    d->searchSequences = [](const Search::Description &description) {
        QList<Search::Result> hits;
        if (description.root.filters.first().value.toString() == QLatin1String("Cut")) {
            Search::Result hit;
            hit.projectId = 9;
            hit.sequenceId = 3;
            hits << hit;
        }
        return hits;
    };
    return d;
}

// Relinking by clip name on, the file given with project 9 "Feature": the
// parse starts shortly after.
AafImportDialog::AafImportDialogPrivate *startImport(AafImportDialog &dialog, const QString &path)
{
    AafImportDialog::AafImportDialogPrivate *d = answerLookups(dialog);
    d->ui.relinkToMasterCheckBox->setChecked(true);
    d->ui.relinkOnClipnameCheckBox->setChecked(true);
    d->ui.relinkOnClipnameCheckBox->setEnabled(true);
    Kelm::ProjectData project;
    project.setProjectID(9);
    project.setName(QStringLiteral("Feature"));
    dialog.setProject(path, project);
    return d;
}

} // namespace
