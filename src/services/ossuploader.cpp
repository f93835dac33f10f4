/*
 * Runs a batch as a chain of steps on the event loop, with one file in hand at a time. startBatch
 * builds the item list, uploadNext opens a file, requestSignature asks for its signature,
 * uploadCurrent posts it with that answer, and finishFile counts the result and schedules the next
 * uploadNext. The steps share m_currentIndex, which names the file in hand, and m_signature, which
 * holds the latest answer and is replaced for the next file. A step that fails reports through
 * finishFile, so one bad file does not stop the rest.
 */
#include "services/ossuploader.h"

#include "platform/serviceconfig.h"
#include "services/boundedaccessmanager.h"
#include "services/pincheck.h"
#include "services/replylimit.h"
#include "services/servicetls.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace {

// Used twice per upload, in the multipart body and in the Content-Type header; the receiver can
// split the form only when both agree.
const char kBoundary[] = "----OSSUploaderBoundary";
const char kHttpsRefused[] = "HTTP not allowed - use HTTPS";

// An empty or relative address has no scheme and so counts as not https, which also refuses a
// signature answer whose host is missing.
bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Copies the default TLS configuration at the moment of the call, so a change to the default must
// come before it to take effect. The settings below go into this copy alone and leave other
// requests of the program as they were.
QNetworkRequest tlsRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    return request;
}

QHttpPart textField(const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    return part;
}

} // namespace

// The manager is a child of the uploader and is deleted with it.
OSSUploader::OSSUploader(QObject *parent)
    : QObject(parent)
    , m_manager(new BoundedAccessManager(this))
{
}

OSSUploader::~OSSUploader() = default;

// The first signals are emitted inside this call, and for an empty list the closing uploadFinished
// too, so receivers must be connected before it. The count in the message is that of the files
// given, before missing ones are dropped.
void OSSUploader::setUploadOptions(const QStringList &filePaths, const QStringList &objectKeys,
                                   const QString &signatureUrl)
{
    m_filePaths = filePaths;
    m_objectKeys = objectKeys;
    m_signatureUrl = signatureUrl;
    emit statusChanged(tr("Upload options have been set. Files: %1").arg(filePaths.size()));
    startBatch();
}

// Units are steps of 1024 and the thresholds belong to the larger unit: 1024 gives "1.0 KB", and
// 2621440 / 1048576 gives "2.5 MB".
QString OSSUploader::formatSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1073741824.0, 'f', 1) + QStringLiteral(" GB");
}

void OSSUploader::startBatch()
{
    if (m_filePaths.isEmpty()) {
        emit uploadFinished(false, tr("File list is empty."));
        return;
    }
    // Paths and keys are filtered together so that each file keeps its own key. With files a, b,
    // c, keys k1, k2 and b missing, the result is a, c with k1 and an empty key, because value()
    // returns an empty string past the end of the list.
    QStringList paths;
    QStringList keys;
    for (int i = 0; i < m_filePaths.size(); ++i) {
        const QString &path = m_filePaths.at(i);
        if (!QFileInfo::exists(path)) {
            qWarning() << "File does not exist:" << path;
            continue;
        }
        paths.append(path);
        keys.append(m_objectKeys.value(i));
    }
    // Ends like the empty list above, with uploadFinished alone: the batch signals are sent only
    // once there is a file to work on.
    if (paths.isEmpty()) {
        emit uploadFinished(false, tr("No valid files to upload."));
        return;
    }
    m_filePaths = paths;
    m_objectKeys = keys;
    m_items.clear();
    m_totalSize = 0;
    for (int i = 0; i < paths.size(); ++i) {
        auto item = std::make_unique<Item>();
        item->filePath = paths.at(i);
        item->objectKey = keys.at(i);
        // A first reading for the totals announced below; uploadCurrent corrects it when the file
        // has changed by the time it is sent.
        item->size = QFileInfo(paths.at(i)).size();
        m_totalSize += item->size;
        m_items.push_back(std::move(item));
    }
    m_currentIndex = 0;
    m_successCount = 0;
    m_failedCount = 0;
    emit statusChanged(tr("Preparing to upload %1 files, total size: %2")
                           .arg(int(m_items.size()))
                           .arg(formatSize(m_totalSize)));
    emit batchUploadStarted(int(m_items.size()), m_totalSize);
    uploadNext();
}

void OSSUploader::uploadNext()
{
    if (m_currentIndex < 0 || m_currentIndex >= int(m_items.size())) {
        finishFile(false, QStringLiteral("Upload canceled or completed"));
        return;
    }
    const Item &item = *m_items.at(size_t(m_currentIndex));
    // The signal carries the index counted from 0, the message text counts from 1.
    emit fileUploadStarted(m_currentIndex, item.filePath, item.size);
    emit statusChanged(tr("Starting upload of file %1/%2: %3")
                           .arg(m_currentIndex + 1)
                           .arg(int(m_items.size()))
                           .arg(QFileInfo(item.filePath).fileName()));
    requestSignature();
}

void OSSUploader::requestSignature()
{
    const Item &item = *m_items.at(size_t(m_currentIndex));
    const QString fileName = QFileInfo(item.filePath).fileName();
    emit signatureRequestStarted();
    emit statusChanged(tr("Obtaining signature for file: %1").arg(fileName));

    const QUrl url(m_signatureUrl);
    if (!isHttps(url)) {
        // The request carries the signature token: never in the clear.
        const QString message
            = tr("Failed to obtain signature:") + QString::fromLatin1(kHttpsRefused);
        finishFile(false, message);
        emit signatureRequestFinished(false, message);
        return;
    }
    QJsonObject body { { QStringLiteral("fileName"), fileName },
                       { QStringLiteral("fileSize"), QString::number(item.size) } };
    // Without a key the field is left out, and uploadCurrent later builds the key from the
    // answer's "dir".
    if (!item.objectKey.isEmpty())
        body.insert(QStringLiteral("ossKey"), item.objectKey);

    installServiceCaCertificates();
    QNetworkRequest request = tlsRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Token", ServiceConfig::signatureToken().toUtf8());
    QNetworkReply *reply = m_manager->post(request, QJsonDocument(body).toJson());
    ReplyLimit::watch(reply, ReplyLimit::Json);
    // The token goes only to the service itself.
    PinCheck::guard(reply, PinCheck::pinsInForce());
    connect(reply, &QNetworkReply::finished, this, &OSSUploader::onGetSignatureFinished);
}

// Relies on sender(), so it works only when called through the reply's finished signal. On success
// it starts the upload before it emits signatureRequestFinished, so receivers see the status
// messages of uploadCurrent first.
void OSSUploader::onGetSignatureFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        finishFile(false, tr("Invalid reply recipient."));
        return;
    }
    bool success = false;
    QString message;
    // Asked before the general error, so that a refused server key is reported with the pin
    // check's own text.
    if (PinCheck::rejected(reply)) {
        message = tr("Failed to obtain signature:") + PinCheck::errorText(reply);
        finishFile(false, message);
    } else if (reply->error() != QNetworkReply::NoError) {
        message = tr("Failed to obtain signature:") + ReplyLimit::errorText(reply);
        finishFile(false, message);
    } else {
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        if (!document.isObject()) {
            message = tr("Signature data parsing failed.");
            finishFile(false, message);
        } else {
            m_signature = document.object();
            // Only the presence of the three keys is tested here; their values are read in
            // uploadCurrent.
            if (m_signature.contains(QStringLiteral("host"))
                && m_signature.contains(QStringLiteral("policy"))
                && m_signature.contains(QStringLiteral("signature"))) {
                success = true;
                message = tr("Signature obtained successfully.");
                emit statusChanged(tr("Signature obtained, starting file upload..."));
                uploadCurrent();
            } else {
                message = tr("Signature data is incomplete.");
                qDebug() << "Available keys:" << m_signature.keys();
                finishFile(false, message);
            }
        }
    }
    emit signatureRequestFinished(success, message);
    reply->deleteLater();
}

void OSSUploader::uploadCurrent()
{
    Item &item = *m_items.at(size_t(m_currentIndex));
    const QString fileName = QFileInfo(item.filePath).fileName();
    // Gives an empty string for a key that is missing or whose value is not a string.
    const auto answer
        = [this](const char *key) { return m_signature.value(QLatin1String(key)).toString(); };
    QString key = item.objectKey;
    if (key.isEmpty()) {
        const QString dir = answer("dir");
        // Joins with exactly one added slash when needed: "up" and "up/" both give "up/a.svg" for
        // the file a.svg.
        key = dir.endsWith(QLatin1Char('/')) ? dir + fileName : dir + QLatin1Char('/') + fileName;
    }

    // The host comes from the server's answer and receives the file: https only.
    const QUrl host(answer("host"));
    if (!isHttps(host)) {
        finishFile(false, tr("Upload failed: ") + QString::fromLatin1(kHttpsRefused));
        return;
    }
    // The copy read now is what is sent: a file rewritten meanwhile (by an
    // editor or a sync tool) cannot change under the sender.
    QFile file(item.filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        finishFile(false, tr("Unable to open file: ") + item.filePath);
        return;
    }
    // Reads one byte past the limit: a result longer than ReplyLimit::Design proves the file is
    // too large without loading all of it.
    const QByteArray content = file.read(ReplyLimit::Design + 1);
    if (content.size() > ReplyLimit::Design || file.error() != QFileDevice::NoError) {
        finishFile(false, tr("Unable to open file: ") + item.filePath);
        return;
    }
    file.close();
    // Progress counts what is sent.
    if (content.size() != item.size) {
        // Adds the difference only: a file listed with 1000 bytes and read with 1200 raises the
        // batch total by 200.
        m_totalSize += content.size() - item.size;
        item.size = content.size();
    }

    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    multipart->setBoundary(kBoundary);
    multipart->append(textField(QStringLiteral("success_action_status"), QStringLiteral("200")));
    multipart->append(textField(QStringLiteral("policy"), answer("policy")));
    multipart->append(textField(QStringLiteral("x-oss-signature"), answer("signature")));
    multipart->append(
        textField(QStringLiteral("x-oss-signature-version"), QStringLiteral("OSS4-HMAC-SHA256")));
    multipart->append(textField(QStringLiteral("x-oss-credential"), answer("x_oss_credential")));
    multipart->append(textField(QStringLiteral("x-oss-date"), answer("x_oss_date")));
    multipart->append(textField(QStringLiteral("key"), key));
    if (m_signature.contains(QStringLiteral("security_token")))
        multipart->append(
            textField(QStringLiteral("x-oss-security-token"), answer("security_token")));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader,
                       QStringLiteral("application/octet-stream"));
    filePart.setBody(content);
    // The file part stays last, since object stores of this kind ignore form fields that come
    // after it.
    multipart->append(filePart);

    QNetworkRequest request = tlsRequest(host);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("multipart/form-data;boundary=") + kBoundary);
    QNetworkReply *reply = m_manager->post(request, multipart.get());
    // The manager reads the multipart while sending and does not own it, so it must live as long
    // as the reply; as the reply's child it goes with it.
    multipart.release()->setParent(reply);
    // The answer is held to the small Json size, while the time allowed depends on the number of
    // bytes sent.
    ReplyLimit::watch(reply, ReplyLimit::Json, ReplyLimit::uploadTimes(content.size()));
    connect(reply, &QNetworkReply::uploadProgress, this, &OSSUploader::onProgress);
    connect(reply, &QNetworkReply::finished, this, &OSSUploader::onUploadFinished);
    emit statusChanged(tr("Uploading file %1/%2").arg(m_currentIndex + 1).arg(int(m_items.size())));
}

// Batch progress is the full size of the files before this one, failed ones included, plus what is
// sent of it: with files of 300 and 500 bytes and 100 sent of the second, 400 of 800.
void OSSUploader::onProgress(qint64 sent, qint64 total)
{
    if (m_currentIndex < 0 || m_currentIndex >= int(m_items.size()))
        return;
    qint64 before = 0;
    for (int i = 0; i < m_currentIndex; ++i)
        before += m_items.at(size_t(i))->size;
    emit uploadProgress(sent, total);
    emit batchUploadProgress(m_currentIndex, int(m_items.size()), sent + before, m_totalSize);
    // Qt may report a total of 0 or -1, which must not reach the division. 512 of 2048 gives 51200
    // / 2048 = 25.
    const qint64 percent = total < 1 ? 0 : sent * 100 / total;
    emit statusChanged(tr("File %1/%2: %3% uploaded")
                           .arg(m_currentIndex + 1)
                           .arg(int(m_items.size()))
                           .arg(percent));
}

void OSSUploader::onUploadFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        finishFile(false, tr("Invalid reply recipient."));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finishFile(false, tr("Upload failed: ") + ReplyLimit::errorText(reply));
    } else {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // 200 is what success_action_status asks for; 204 is the usual answer of object stores to
        // a form post.
        if (status == 200 || status == 204)
            finishFile(true, tr("Upload successful"));
        else
            finishFile(false, tr("Upload failed with status code: %1").arg(status));
    }
    reply->deleteLater();
}

// Closes the file in hand and must be called once per file, since each call moves the index on.
// After the last file the index equals the item count, so a further call, or a late progress
// signal, does nothing.
void OSSUploader::finishFile(bool success, const QString &message)
{
    if (m_currentIndex < 0 || m_currentIndex >= int(m_items.size()))
        return;
    if (success)
        ++m_successCount;
    else
        ++m_failedCount;
    emit fileUploadFinished(m_currentIndex, m_items.at(size_t(m_currentIndex))->filePath, success,
                            message);
    ++m_currentIndex;
    if (m_currentIndex < int(m_items.size())) {
        // Going through the timer lets the caller finish first, with its remaining signals and the
        // reply's deleteLater, and keeps a run of failing files from nesting calls ever deeper.
        QTimer::singleShot(100, this, &OSSUploader::uploadNext);
        return;
    }
    const QString summary
        = tr("Upload completed. Successful: %1, Failed: %2").arg(m_successCount).arg(m_failedCount);
    // The batch succeeds only when no file failed: 3 uploaded and 1 failed reports false with both
    // counts.
    emit batchUploadFinished(m_failedCount == 0, m_successCount, m_failedCount, summary);
    emit uploadFinished(m_failedCount == 0, summary);
    emit statusChanged(summary);
}
