#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QNetworkAccessManager;

// Uploads a batch of files one after the other to an object store's signed
// POST form: for every file it first asks the signature endpoint (a pinned
// server: the request carries the signature token) for a policy and
// signature, then posts the file to the https upload host named in the
// answer. Every stage is reported through signals; each request is limited in
// size and time (ReplyLimit), so a silent server fails the file with the reason
// instead of leaving the batch unfinished. The object must stay alive until
// batchUploadFinished.
class OSSUploader : public QObject
{
    Q_OBJECT

public:
    explicit OSSUploader(QObject *parent = nullptr);
    ~OSSUploader() override;

    // Stores the batch and starts it at once. objectKeys may be shorter than
    // filePaths: a file without a key goes under the answer's "dir".
    void setUploadOptions(const QStringList &filePaths, const QStringList &objectKeys,
                          const QString &signatureUrl);

    // "1023 B", "1.5 KB", "1.0 MB", "2.0 GB".
    static QString formatSize(qint64 bytes);

signals:
    void statusChanged(const QString &message);
    void uploadProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void uploadFinished(bool success, const QString &message);
    void errorOccurred(const QString &message, int code);
    void signatureRequestStarted();
    void signatureRequestFinished(bool success, const QString &message);
    void batchUploadStarted(int totalFiles, qlonglong totalSize);
    void batchUploadProgress(int currentIndex, int totalFiles, qlonglong totalUploaded,
                             qlonglong totalSize);
    void fileUploadStarted(int index, const QString &filePath, qlonglong fileSize);
    void fileUploadFinished(int index, const QString &filePath, bool success,
                            const QString &message);
    void batchUploadFinished(bool overallSuccess, int successCount, int failedCount,
                             const QString &summary);

private slots:
    void onGetSignatureFinished();
    void onUploadFinished();

private:
    struct Item
    {
        QString filePath;
        QString objectKey;
        qint64 size = 0;
    };

    void startBatch();
    void uploadNext();
    void requestSignature();
    void uploadCurrent();
    void onProgress(qint64 sent, qint64 total);
    void finishFile(bool success, const QString &message);

    QNetworkAccessManager *m_manager;
    QStringList m_filePaths;
    QStringList m_objectKeys;
    QString m_signatureUrl;
    QJsonObject m_signature;
    std::vector<std::unique_ptr<Item>> m_items;
    int m_currentIndex = 0;
    int m_successCount = 0;
    int m_failedCount = 0;
    qint64 m_totalSize = 0;
};
