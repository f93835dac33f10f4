// The main window's online commands: cloud save, share codes, file import and
// the tutorial videos.
#include "mainwindow/mainframe.h"

#include "canvas/svgview.h"
#include "dialogs/openmyshare.h"
#include "dialogs/videowidget.h"
#include "platform/serviceconfig.h"
#include "platform/userprompt.h"
#include "services/httpclient.h"
#include "services/svgapplication.h"

#include <QAction>
#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Where imported designs are stored in the design bucket.
const QString kImportPrefix = QStringLiteral("uploads/svg/");

QString apiBase()
{
    return svgApp ? svgApp->apiBaseUrl() : ServiceConfig::apiBase();
}

QString savedToken()
{
    return svgApp ? svgApp->savedToken() : QString();
}

// Tells the account about a design stored under key. The reply is not read;
// a failure shows the request builder's message.
void reportImport(const QString &name, const QString &key, const QString &token,
                  const QString &base)
{
    HttpClient(base + QStringLiteral("template/report"))
        .addParam(QStringLiteral("name"), name)
        .addParam(QStringLiteral("url"),
                  ServiceConfig::value(QStringLiteral("StoragePublicBase")).toString() + key)
        .addHeader(QStringLiteral("token"), token)
        .post();
}

} // namespace

void CMainFrame::connectOnlineActions()
{
    connect(m_actions[ActSave], &QAction::triggered, this, &CMainFrame::fileSave);
    connect(m_actions[ActShare], &QAction::triggered, this, &CMainFrame::fileShare);
    connect(m_actions[ActImportFile], &QAction::triggered, this, &CMainFrame::fileUploadOpen);
}

void CMainFrame::fileSave()
{
    if (m_currentView)
        m_currentView->saveToCloud();
}

void CMainFrame::fileShare()
{
    // Hidden after use and kept, like every earlier one, until the window goes.
    auto *dialog = new OpenMyshare(this);
    connect(dialog, &OpenMyshare::sendData, this, &CMainFrame::getShareData);
    dialog->show();
}

void CMainFrame::fileUploadOpen()
{
    const QString path = UserPrompt::current().openFileName(QStringLiteral("Open File"), QString(),
                                                            tr("svg(*.svg)"));
    if (path.isEmpty())
        return;
    const QString base = apiBase();
    const QString token = savedToken();
    const QString name = QFileInfo(path).fileName();
    HttpClient(ServiceConfig::formUploadUrl())
        .onSuccess([name, token, base](const QString &text) {
            const QString key = QJsonDocument::fromJson(text.toUtf8())
                                    .object()
                                    .value(QStringLiteral("key"))
                                    .toString();
            // A report without a stored object would list a design that does not open.
            if (key.isEmpty()) {
                qWarning().noquote() << "Import of" << name << "stored no object:" << text;
                return;
            }
            reportImport(name, key, token, base);
        })
        .uploadTimestamped(path, ServiceConfig::designBucket(), kImportPrefix);
    // The local tab does not wait for the upload.
    openSvgFile(path);
}

void CMainFrame::openVideo()
{
    const QPointer<CMainFrame> self(this);
    HttpClient request(svgApp ? svgApp->cmsArticleListUrl() : QString());
    for (const auto &field : videoListParameters())
        request.addParam(field.first, field.second);
    request.addHeader(QStringLiteral("token"), savedToken())
        .onSuccess([self](const QString &text) {
            if (!self)
                return;
            const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
            const QJsonValue data = reply.value(QStringLiteral("data"));
            if (reply.value(QStringLiteral("code")).toInt() == 1 && data.isArray()) {
                const QJsonArray videos = data.toArray();
                if (videos.size() == 1) {
                    const QJsonObject video = videos.first().toObject();
                    if (video.contains(QStringLiteral("share_url")))
                        showWebPage(video.value(QStringLiteral("share_url")).toString());
                } else {
                    if (!self->m_videoWindow)
                        self->m_videoWindow = new VideoWidget(self);
                    self->m_videoWindow->show();
                    self->m_videoWindow->raise();
                }
            }
            emit self->videoListHandled();
        })
        .post();
}
