/*
 * Asks for a file name, writes a design and its preview picture to a temporary folder, uploads
 * both to cloud storage and then records the saved design with the service. setData() has to come
 * first, because it supplies the content and connects the two buttons. A click then runs through
 * submit(), startUploads(), uploadFinished(), sendRecord() and finish(), with the name, stem and
 * upload counter kept in members between the steps. The record is sent after the uploads have
 * succeeded, since it refers to the uploaded files. The account's storage area decides which
 * upload path is taken.
 */
#include "dialogs/savefile.h"

#include "model/svgconfig.h"
#include "platform/serviceconfig.h"
#include "platform/userprompt.h"
#include "services/httpclient.h"
#include "services/networkmanager.h"
#include "services/ossuploader.h"
#include "services/serviceendpoints.h"
#include "services/svgapplication.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace {

const QString kPrefix = QStringLiteral("ruredovasave/");

} // namespace

SaveFile::SaveFile(QWidget *parent)
    : QDialog(parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("SaveFileClass"));
    setWindowTitle(QStringLiteral("SaveFile"));
    resize(474, 161);

    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    m_fileName->setGeometry(120, 30, 311, 31);
    m_fileName->setPlaceholderText(
        QCoreApplication::translate("SaveFileClass", "Please input file name"));

    auto *label = new QLabel(QCoreApplication::translate("SaveFileClass", "File Name"), this);
    label->setObjectName(QStringLiteral("label"));
    // Its whole text, right beside the field, in any font.
    const QSize labelSize = label->sizeHint().expandedTo(QSize(72, 15));
    // The right edge stays at x = 112, 8 pixels before the field, and the label is centred on y =
    // 46. At the minimum size of 72 by 15 this gives x = 40 and y = 39; a wider text grows to the
    // left.
    label->setGeometry(112 - labelSize.width(), 46 - labelSize.height() / 2, labelSize.width(),
                       labelSize.height());

    m_save = new QPushButton(QCoreApplication::translate("SaveFileClass", "Save"), this);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setGeometry(40, 90, 171, 28);

    m_cover = new QPushButton(
        QCoreApplication::translate("SaveFileClass", "Overwrite Existing File"), this);
    m_cover->setObjectName(QStringLiteral("cover"));
    // Wide enough for its text in any font.
    m_cover->setGeometry(250, 90, std::max(181, m_cover->sizeHint().width()), 28);

    m_network = new NetworkManager(this);
}

SaveFile::~SaveFile() = default;

void SaveFile::setData(const QString &svgText, const QImage &preview)
{
    m_save->setStyleSheet(QStringLiteral("background-color: #40a9ff;border:none;color:#FFF"));
    m_cover->setStyleSheet(QStringLiteral("background-color: #52c41a;border:none;color:#FFF"));
    m_svgText = svgText;
    m_preview = preview;
    // The unique connection lets setData() be called again with another design without a click
    // reaching the slot twice.
    connect(m_save, &QPushButton::clicked, this, &SaveFile::saveToApiFile, Qt::UniqueConnection);
    connect(m_cover, &QPushButton::clicked, this, &SaveFile::coverToApiFile, Qt::UniqueConnection);
}

// Builds the name shared by the design and its preview: a time part followed by ten random
// lowercase letters. A plain save uses twelve digits of local date and time, 22 characters in
// total; an overwrite uses the seconds since the epoch instead. The generator is seeded from the
// same moment, so two calls with an equal time and flag return the same stem.
QString SaveFile::makeStem(const QDateTime &now, bool overwrite)
{
    QString stem = overwrite ? QString::number(static_cast<quint32>(now.toSecsSinceEpoch()))
                             : now.toString(QStringLiteral("yyMMddhhmmss"));
    QRandomGenerator generator(static_cast<quint32>(now.toMSecsSinceEpoch()));
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    // bounded(26) yields 0 to 25, so the terminating zero of the array is never picked.
    for (int i = 0; i < 10; ++i)
        stem += QLatin1Char(letters[generator.bounded(26)]);
    return stem;
}

// Gives the ending of the signature address for areas 2 to 5. Area 1 gets an empty string like an
// unknown number, but startUploads() handles it before asking for a region.
QString SaveFile::regionOf(int mediaArea)
{
    switch (mediaArea) {
    case 2:
        return QStringLiteral("hz");
    case 3:
        return QStringLiteral("hk");
    case 4:
        return QStringLiteral("m1");
    case 5:
        return QStringLiteral("e1");
    default:
        return QString();
    }
}

QString SaveFile::workFolder() const
{
    return m_folder ? m_folder->path() : QString();
}

void SaveFile::saveToApiFile()
{
    submit(false);
}

void SaveFile::coverToApiFile()
{
    submit(true);
}

// Checks the input, writes both files and only then takes over the new state, so an early return
// leaves the members of the previous save as they were. Of these early returns, only the one for
// an unusable storage area emits submissionFinished().
void SaveFile::submit(bool overwrite)
{
    if (isUploading())
        return;
    const QString name = m_fileName->text();
    if (name.isEmpty()) {
        UserPrompt::current().information(tr("info"), tr("The file name cannot be empty."));
        if (overwrite)
            hide();
        return;
    }
    const int mediaArea = CSVGConfig::userInfo(QStringLiteral("media_area")).toInt();
    // A missing or non-numeric setting converts to 0 and is turned away here as well.
    if (mediaArea < 1 || mediaArea > 5) {
        UserPrompt::current().information(tr("info"),
                                          tr("Cloud storage is not set up for this account."));
        hide();
        emit submissionFinished(false);
        return;
    }

    // Each save has its own folder: a second save cannot overwrite files that
    // the uploads of the first are still reading.
    auto folder = std::make_shared<QTemporaryDir>();
    QFile design(QDir(folder->path()).filePath(QStringLiteral("test.pdb")));
    // The byte count is compared in UTF-8, since a text with non-ASCII characters has more bytes
    // than characters. The flush brings out errors of buffered data, such as a full disk, before
    // an upload starts.
    if (!folder->isValid() || !design.open(QIODevice::WriteOnly)
        || design.write(m_svgText.toUtf8()) != m_svgText.toUtf8().size() || !design.flush()) {
        UserPrompt::current().warning(tr("Warning"),
                                      QStringLiteral("无法写入临时 PDB: ") + design.fileName());
        return;
    }
    design.close();
    m_preview.save(QDir(folder->path()).filePath(QStringLiteral("test.png")), "png");

    m_folder = std::move(folder);
    m_name = name;
    m_overwrite = overwrite;
    m_mediaArea = mediaArea;
    m_stem = makeStem(m_clock(), overwrite);
    m_uploadFailed = false;
    m_failureReason.clear();
    // Both buttons stay disabled until finish() enables them, so every path after this point has
    // to end there.
    m_save->setEnabled(false);
    m_cover->setEnabled(false);
    startUploads(mediaArea);
}

void SaveFile::startUploads(int mediaArea)
{
    // These callbacks are not bound to the dialog's lifetime as a connection would be; the guarded
    // pointer turns null when the dialog is destroyed, and the result is then dropped.
    const QPointer<SaveFile> self(this);
    // The callbacks keep the folder alive until the upload that reads it is done.
    const std::shared_ptr<QTemporaryDir> folder = m_folder;
    if (mediaArea == 1) {
        // Set before the first request starts, so that one finished upload cannot bring the
        // counter to zero while the other is still to come.
        m_pendingUploads = 2;
        for (const QString &suffix : { QStringLiteral(".pdb"), QStringLiteral(".png") }) {
            HttpClient(ServiceConfig::formUploadUrl())
                .onSuccess([self, folder](const QString &) {
                    if (self)
                        self->uploadFinished(true);
                })
                .onFail([self, folder](const QString &error, int) {
                    if (self)
                        self->uploadFinished(false, error);
                })
                .uploadSavePair(m_stem + suffix, ServiceConfig::designBucket(), kPrefix,
                                folder->path());
        }
        return;
    }
    m_pendingUploads = 1;
    auto *uploader = new OSSUploader(this);
    // Carries the first failure message from the per-file signal to the batch signal, where the
    // outcome is reported once.
    auto reason = std::make_shared<QString>();
    connect(uploader, &OSSUploader::fileUploadFinished, this,
            [reason](int, const QString &, bool success, const QString &message) {
                if (!success && reason->isEmpty())
                    *reason = message;
            });
    connect(uploader, &OSSUploader::batchUploadFinished, this,
            [this, uploader, folder, reason](bool success, int, int, const QString &) {
                // The uploader is still emitting this signal, so its deletion is left to the event
                // loop.
                uploader->deleteLater();
                uploadFinished(success, *reason);
            });
    // The leading slash makes the path absolute: resolving it keeps the scheme and host of the
    // base address but replaces its path. For area 3 the result ends in "hk".
    const QString signatureUrl
        = QUrl(svgApp ? svgApp->apiBaseUrl() : ServiceConfig::apiBase())
              .resolved(QUrl(QStringLiteral("/") + QLatin1String(ServiceEndpoints::UploadSignature)
                             + regionOf(mediaArea)))
              .toString();
    uploader->setUploadOptions(
        { QDir(m_folder->path()).filePath(QStringLiteral("test.pdb")),
          QDir(m_folder->path()).filePath(QStringLiteral("test.png")) },
        { kPrefix + m_stem + QStringLiteral(".pdb"), kPrefix + m_stem + QStringLiteral(".png") },
        signatureUrl);
}

// Counts down the uploads and decides once the last one has reported. With two uploads, a failure
// followed by a success goes from 2 to 1 and waits, then reaches 0 and reports the failure without
// sending a record. If both fail, the reason of the first is shown.
void SaveFile::uploadFinished(bool success, const QString &reason)
{
    if (!success) {
        if (!m_uploadFailed)
            m_failureReason = reason;
        m_uploadFailed = true;
    }
    if (--m_pendingUploads > 0)
        return;
    if (m_uploadFailed) {
        QString text = tr("Upload failed, the design was not saved.");
        if (!m_failureReason.isEmpty())
            text += QLatin1Char('\n') + m_failureReason;
        UserPrompt::current().information(tr("info"), text);
        finish(false);
        return;
    }
    sendRecord();
}

void SaveFile::sendRecord()
{
    // The recorded paths start with a slash, while the storage keys of the same files do not.
    QJsonObject record {
        { QStringLiteral("type"), 2 },
        { QStringLiteral("media_area"), m_mediaArea },
        { QStringLiteral("name"), m_name },
        { QStringLiteral("url"), QLatin1Char('/') + kPrefix + m_stem + QStringLiteral(".pdb") },
        { QStringLiteral("image"), QLatin1Char('/') + kPrefix + m_stem + QStringLiteral(".png") }
    };
    // The key is left out entirely for a plain save.
    if (m_overwrite)
        record.insert(QStringLiteral("force"), 1);
    const QString token = svgApp ? svgApp->savedToken() : QString();
    const QString base = svgApp ? svgApp->apiBaseUrl() : ServiceConfig::apiBase();
    const QJsonObject reply = m_network->syncPost(base + QLatin1String(ServiceEndpoints::Save),
                                                  record, { { QStringLiteral("token"), token } });
    // A reply without a numeric code counts as -1, so an empty reply is not taken for success.
    if (reply.value(QStringLiteral("code")).toInt(-1) == 1
        && !reply.contains(QStringLiteral("error"))) {
        UserPrompt::current().information(tr("About"), tr("Submitted successfully~"));
        finish(true);
        return;
    }
    // An "error" entry takes precedence over the service's own "msg".
    QString message = reply.value(QStringLiteral("msg")).toString();
    if (reply.contains(QStringLiteral("error")))
        message = reply.value(QStringLiteral("error")).toString();
    // The service may have kept the record although its answer never came:
    // saying it did not would have the operator save a second copy.
    if (NetworkManager::outcomeUnknown(reply)) {
        const QString unknown = tr("The service did not confirm the save: the design may have "
                                   "been saved. Look in your saved designs before saving it "
                                   "again.");
        message = message.isEmpty() ? unknown : unknown + QLatin1Char('\n') + message;
    }
    if (message.isEmpty())
        message = tr("The design was not saved.");
    UserPrompt::current().warning(tr("Warning"), message);
    finish(false);
}

// Ends a submission on success and failure alike. The dialog drops its hold on the folder, which
// is removed once no upload callback shares it any more. After a failure the dialog is not hidden,
// so the name can be corrected or the save repeated.
void SaveFile::finish(bool recorded)
{
    m_folder.reset();
    m_save->setEnabled(true);
    m_cover->setEnabled(true);
    if (recorded)
        hide();
    // Emitted last, so that a connected slot finds the buttons enabled and the folder released.
    emit submissionFinished(recorded);
}
