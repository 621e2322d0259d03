#include "nle/aafimportthreadremote.h"

#include "clients/json/kelmapi.h"
#include "util/jsonclient.h"

#include <QDebug>
#include <QFile>

AafImportThreadRemote::AafImportThreadRemote(const QString &fileName, QObject *parent)
    : QThread(parent)
    , m_fileName(fileName)
{
}

AafImportThreadRemote::~AafImportThreadRemote()
{
    // The window that goes waits for this: the server call and its retry
    // pauses give up at once when asked, instead of running out their time.
    requestInterruption();
    wait();
}

AafKelmDescription *AafImportThreadRemote::takeResult()
{
    if (isRunning())
        return nullptr;
    return m_result.release();
}

void AafImportThreadRemote::run()
{
    if (m_fileName.isEmpty())
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Error opening the file" << m_fileName;
        m_failure = tr("the file cannot be opened (%1)").arg(file.errorString());
        return;
    }
    // The whole file goes to the server in one request, held in memory: an
    // edit's composition of a few thousand clips takes a few megabytes.
    const qint64 size = file.size();
    if (size > MaxFileBytes) {
        qWarning() << "AafImportThreadRemote::run: refusing" << m_fileName << "of" << size << "bytes, more than"
                   << MaxFileBytes;
        m_failure = tr("the file holds %1 MB; files of more than %2 MB are not read")
                        .arg((size + (1 << 20) - 1) >> 20)
                        .arg(MaxFileBytes >> 20);
        return;
    }
    // read() sizes its buffer to the bound it is given: the file's own size,
    // and no more than that should the file grow meanwhile.
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size) {
        qWarning() << "AafImportThreadRemote::run: could not read" << m_fileName << ":" << file.errorString();
        m_failure = tr("the file cannot be read (%1)").arg(file.errorString());
        return;
    }
    m_result.reset(KelmAPI::readAafData(bytes));
    if (!m_result) {
        const int status = Util::JSONClient::lastStatusCode();
        m_failure = status > 0 ? tr("the metadata server did not read it (HTTP %1)").arg(status)
                               : tr("the metadata server did not answer");
    }
}
