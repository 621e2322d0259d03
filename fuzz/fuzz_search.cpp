// fuzz-libs: kelm_search
// The search's readers of outside input: the quick-search text (typed, pasted or
// dropped), the stream form of saved searches from the settings, and the search
// service's replies (hits, pages, sort orders). The first byte picks the reader.
// Besides not crashing on anything, a saved search that reads must stream back
// to the same bytes, and normalising a tree twice must change nothing more.
#include "data/customconfigurationdata.h"
#include "search/searchdescription.h"
#include "search/searchresult.h"

#include <QDataStream>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray streamed(const Search::Description &description, int version)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(version);
    out << description;
    return bytes;
}

// Compared in stream form: a value such as NaN is not equal to itself.
void checkTree(const Search::Description &description, int version)
{
    const Search::Description normal = Search::Description::normalised(description);
    if (streamed(Search::Description::normalised(normal), version) != streamed(normal, version))
        abort();
    (void)normal.root.toJSON(0);
    const QByteArray bytes = streamed(description, version);
    QDataStream in(bytes);
    in.setVersion(version);
    Search::Description back;
    in >> back;
    if (in.status() != QDataStream::Ok || streamed(back, version) != bytes)
        abort();
}

} // namespace

// Qt 5.15's JSON parser loses its half-built document on some texts (a key twice
// with an object value); that is not the readers' doing.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QJsonDocument::fromJson\n";
}

// Qt is built without frame pointers: only the slow unwinder sees the parser's frame.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    switch (data[0] % 4) {
    case 0: {
        const QString text = QString::fromUtf8(bytes);
        checkTree(Search::Description::fromQuickSearch(text, Kelm::CustomMetaDataConfigurationData()),
                  QDataStream::Qt_DefaultCompiledVersion);
        (void)Search::splitSearchTerms(text);
        (void)Search::parseMatchText(text, Search::EQUAL_TO);
        break;
    }
    case 1: {
        // A saved search as the settings hold it (the database's stores at this Qt's
        // version, QSettings' file at Qt 4.0's): whatever reads must be usable.
        for (const int version : { int(QDataStream::Qt_DefaultCompiledVersion), int(QDataStream::Qt_4_0) }) {
            QDataStream in(bytes);
            in.setVersion(version);
            Search::Description description;
            in >> description;
            if (in.status() == QDataStream::Ok)
                checkTree(description, version);
        }
        break;
    }
    case 2: {
        const QVariant reply = QJsonDocument::fromJson(bytes).toVariant();
        Search::ResultPage page;
        page.fromJSON(reply);
        for (const Search::ResultWithData &hit : page.results) {
            if (!hit.isValid())
                abort();
            (void)hit.toJSON();
        }
        for (const QVariant &element : reply.toList()) {
            Search::ResultWithData hit;
            hit.fromJSON(element);
            (void)hit.toJSON();
        }
        break;
    }
    default: {
        Search::Sorting sorting;
        sorting.fromJSON(QJsonDocument::fromJson(bytes).toVariant());
        Search::Sorting back;
        back.fromJSON(sorting.toJSON());
        if (!(back == sorting) && sorting.isValid())
            abort();
        break;
    }
    }
    return 0;
}
