// Opening designs kept by the online service: the design itself and, asked for
// at the same time, its reference pictures (the model album).
#include "mainwindow/mainframe.h"

#include "platform/userprompt.h"
#include "services/httpclient.h"
#include "services/inputshield.h"
#include "services/replylimit.h"
#include "services/serviceendpoints.h"
#include "services/svgapplication.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// Type 0 objects begin with a header of this many characters before the Base64 text.
constexpr int kStoredHeaderLength = 10;

// The "data" array of an album reply; anything else counts as no pictures.
QJsonArray albumFromReply(const QString &text)
{
    const QJsonValue data
        = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("data"));
    return data.isArray() ? data.toArray() : QJsonArray();
}

} // namespace

// One design on its way in. The album reply and the design may arrive in
// either order; the design opens once both are known, with the pictures asked
// for this design, so that a reply for another design never reaches its tab.
class CMainFrame::OnlineDesign : public QObject
{
public:
    OnlineDesign(CMainFrame *frame, const QString &designName, AlbumFailure failure)
        : QObject(frame)
        , name(designName)
        , albumFailure(failure)
    {
        albumTimer.setSingleShot(true);
    }

    const QString name;
    const AlbumFailure albumFailure;
    bool albumKnown = false;
    QJsonArray album;
    bool designKnown = false;
    QString base64Text;
    bool settled = false; // opened or given up; later replies change nothing
    bool failureShown = false;
    // A silent album host must not keep the design from opening.
    QTimer albumTimer;
    // Set while sendnew1filedata waits for the design to open.
    QPointer<QEventLoop> waiter;
};

QString CMainFrame::designCode(const QString &url)
{
    return QFileInfo(QUrl(url).path()).completeBaseName();
}

CMainFrame::OnlineDesign *CMainFrame::requestAlbum(const QString &url, const QString &name,
                                                   AlbumFailure failure)
{
    auto *design = new OnlineDesign(this, name, failure);
    QPointer<OnlineDesign> guard(design);
    connect(&design->albumTimer, &QTimer::timeout, design, [this, design] { albumFailed(design); });
    design->albumTimer.start(m_albumTimeoutMs);
    // Signed in, like every request after the sign-in: a service that serves
    // only its users answers nothing without it.
    HttpClient(svgApp->apiBaseUrl() + QLatin1String(ServiceEndpoints::ImagesByCode))
        .addParam(QStringLiteral("code"), designCode(url))
        .addHeader(QStringLiteral("token"), svgApp->savedToken())
        .onSuccess([this, guard](const QString &text) {
            if (!guard || guard->settled || guard->albumKnown)
                return;
            guard->albumTimer.stop();
            guard->albumKnown = true;
            guard->album = albumFromReply(text);
            openWhenComplete(guard);
        })
        .onFail([this, guard](const QString &, int) {
            if (guard)
                albumFailed(guard);
        })
        .post();
    return design;
}

void CMainFrame::albumFailed(OnlineDesign *design)
{
    if (design->settled || design->albumKnown)
        return;
    design->albumTimer.stop();
    design->albumKnown = true;
    design->album = QJsonArray();
    if (design->albumFailure == AlbumFailure::LoadingMessage)
        showLoadingFailure(design);
    else
        HttpClient::showDefaultFailure();
    openWhenComplete(design);
}

void CMainFrame::designArrived(OnlineDesign *design, const QString &base64Text)
{
    if (design->settled)
        return;
    design->designKnown = true;
    design->base64Text = base64Text;
    openWhenComplete(design);
}

void CMainFrame::openWhenComplete(OnlineDesign *design)
{
    if (design->settled || !design->albumKnown || !design->designKnown)
        return;
    design->settled = true;
    m_albumImages = design->album;
    openDesignData(design->base64Text, design->name);
    abandonDesign(design);
}

void CMainFrame::abandonDesign(OnlineDesign *design)
{
    design->settled = true;
    design->albumTimer.stop();
    if (design->waiter)
        design->waiter->quit();
    design->deleteLater();
}

void CMainFrame::showLoadingFailure(OnlineDesign *design)
{
    if (design->failureShown)
        return;
    design->failureShown = true;
    UserPrompt::current().information(
        tr("info"),
        tr("Network interruption or a problem loading the drawing, please contact customer "
           "service!"));
}

void CMainFrame::fetchDesign(const QString &url, const QString &name, AlbumFailure failure,
                             std::function<QString(const QString &)> toBase64Text)
{
    QPointer<OnlineDesign> design = requestAlbum(url, name, failure);
    HttpClient(url)
        .limitReply(ReplyLimit::Design)
        .onSuccess([this, design, toBase64Text](const QString &text) {
            if (design)
                designArrived(design, toBase64Text(text));
        })
        .onFail([this, design](const QString &, int) {
            if (!design || design->settled)
                return;
            showLoadingFailure(design);
            abandonDesign(design);
        })
        .get();
}

void CMainFrame::sendfiledata(const QString &url, const QString &name)
{
    fetchDesign(url, name, AlbumFailure::LoadingMessage,
                [](const QString &text) { return text.mid(kStoredHeaderLength); });
}

void CMainFrame::sendnewfiledata(const QString &url, const QString &name)
{
    fetchDesign(url, name, AlbumFailure::DefaultMessage,
                [](const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); });
}

void CMainFrame::sendnew1filedata(const QString &url, const QString &name)
{
    QPointer<OnlineDesign> design = requestAlbum(url, name, AlbumFailure::LoadingMessage);
    const BlockingDownload download
        = BlockingDownload::get(url, ReplyLimit::Design, m_downloadTimeoutMs);
    if (!design || design->settled)
        return;
    if (!download.ok || download.body.isEmpty()) {
        abandonDesign(design);
        const QString text
            = download.ok ? tr("PDB 下载为空") : tr("PDB 下载失败: ") + download.errorText;
        UserPrompt::current().warning(tr("info"), text);
        return;
    }
    designArrived(design, QString::fromLatin1(download.body.toBase64()));
    // Returns only once the design is open: its album reply may still be on its way.
    if (design && !design->settled) {
        const InputShield shield;
        QEventLoop loop;
        design->waiter = &loop;
        connect(design, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void CMainFrame::getShareData(int type, const QString &url, const QString &name)
{
    switch (type) {
    case 0:
        sendfiledata(url, name);
        break;
    case 1:
        sendnewfiledata(url, name);
        break;
    case 2:
        sendnew1filedata(url, name);
        break;
    default:
        break;
    }
}
