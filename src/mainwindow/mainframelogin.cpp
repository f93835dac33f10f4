// After the login: the user's rights on the main window's actions, and the
// designs that the autosave of an earlier run left behind.
#include "mainwindow/mainframe.h"

#include "canvas/svgview.h"
#include "model/svgconfig.h"
#include "platform/userprompt.h"
#include "services/httpclient.h"
#include "services/svgapplication.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

struct Right
{
    const char *key;
    CMainFrame::Action action;
};

// The keys of the user information that show an action when not 0.
constexpr Right kRights[] = {
    { "report_auth", CMainFrame::ActImportFile },   { "openimg_auth", CMainFrame::Act3DImaging },
    { "vector_auth", CMainFrame::ActVectorEngine }, { "color_auth", CMainFrame::ActColor },
    { "share_auth", CMainFrame::ActShare },         { "note_auth", CMainFrame::ActNote },
};

// Whether the bytes are a whole SVG document. A write killed half-way leaves a
// cut-off file (or the temporary file of an atomic replace) in the folder; it
// must not open as a design and be lost when the folder is tidied.
bool isWholeSvg(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    bool sawRoot = false;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && !sawRoot) {
            if (reader.name() != QLatin1String("svg"))
                return false;
            sawRoot = true;
        }
    }
    return sawRoot && !reader.hasError();
}

// The offered autosave files the operator chose to discard.
void discardAutosaved(const QDir &folder, const QStringList &names)
{
    for (const QString &name : names) {
        if (!QFile::remove(folder.filePath(name)))
            qWarning().noquote() << "Discarded autosave file could not be removed:"
                                 << folder.filePath(name);
    }
}

// A right of the user information as an integer. The stored value is the JSON
// value itself, which a QVariant converts only from a number: a text such as
// "1" is read here too, and anything that is no number counts as 0.
int userRight(const char *key)
{
    return CSVGConfig::userInfo(QLatin1String(key)).toJsonValue().toVariant().toInt();
}

} // namespace

void CMainFrame::afterLogin(const QString &token)
{
    SVGApplication *app = SVGApplication::instance();
    QString usedToken = app ? app->savedToken() : QString();
    if (!token.isEmpty()) {
        if (app)
            app->saveToken(token);
        usedToken = token;
    }

    if (app) {
        const QPointer<CMainFrame> self(this);
        HttpClient(app->apiBaseUrl() + QStringLiteral("user/index"))
            .addHeader(QStringLiteral("token"), usedToken)
            .onSuccess([self](const QString &text) {
                if (self)
                    self->applyUserRights(text);
            })
            .onFail([self](const QString &error, int) {
                if (self)
                    UserPrompt::current().warning(tr("Warring"), error);
            })
            .post();
    }
    // The reply comes later; the recovery does not wait for it.
    recoverAutosave();
}

void CMainFrame::applyUserRights(const QString &replyText)
{
    const QJsonValue data
        = QJsonDocument::fromJson(replyText.toUtf8()).object().value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    CSVGConfig::setUserInfo(data.toObject().value(QStringLiteral("userinfo")).toObject());
    for (const Right &right : kRights) {
        m_actions[right.action]->setVisible(userRight(right.key) != 0);
    }
    // The buttons now shown may have longer labels.
    resizeToolButtons();
}

void CMainFrame::recoverAutosave()
{
    const QString folderPath
        = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/autosave");
    if (!QDir().mkpath(folderPath))
        return;
    const QDir folder(folderPath);
    // By name, so that the tabs open in a stable order. The files of this
    // run's own views (a recovery already made, their autosaves) are no
    // designs left behind.
    QStringList files = folder.entryList(QDir::Files, QDir::Name);
    files.erase(std::remove_if(files.begin(), files.end(), &CSVGView::isAutosaveNameInUse),
                files.end());
    if (files.isEmpty())
        return;
    // Cancel keeps the files for the next login; only the operator's Discard
    // ends the designs, so that one not wanted is not offered at every start.
    const UserPrompt::Answer answer
        = UserPrompt::current().choose(tr("Warning"), tr("Do you want to recover?"), tr("Continue"),
                                       tr("Discard"), UserPrompt::Answer::Accept);
    if (answer == UserPrompt::Answer::Discard)
        discardAutosaved(folder, files);
    if (answer != UserPrompt::Answer::Accept)
        return;

    QStringList unreadable;
    for (const QString &name : files) {
        QFile file(folder.filePath(name));
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        if (!file.isOpen() || !isWholeSvg(bytes)) {
            unreadable.append(name);
            continue;
        }
        const QFileInfo info(name);
        auto *view = new CSVGView(this);
        view->setDocumentName(info.baseName());
        insertViewTab(view, info.fileName(), info.baseName());
        // The file stays until the view's own autosave holds the design: a
        // crash, or a quit while it is read, must not lose it.
        view->keepRecoveredAutosave(name);
        connect(view, &CSVGView::loadEnded, this, [this, view, folder, name](bool shown) {
            if (shown) {
                // Only a save clears this: quitting before one writes the
                // design back to the autosave folder for the next recovery.
                view->document().setModified(true);
                if (view == m_currentView)
                    view->setFocus(Qt::OtherFocusReason);
            } else {
                // Refused (the operator was told why): an empty tab would
                // autosave over the file and lose the design.
                closeViewTab(view);
                setAsideUnreadable(folder, { name });
            }
            updateActions();
        });
        view->recoverData(bytes);
    }
    setAsideUnreadable(folder, unreadable);
    updateActions();
}

void CMainFrame::setAsideUnreadable(const QDir &folder, const QStringList &names)
{
    if (names.isEmpty())
        return;
    // Kept for whoever wants to look into them, but out of the recovery
    // folder: offered again, they would bring the question back at every
    // login and still open nothing.
    const QString aside
        = QDir::cleanPath(folder.absoluteFilePath(QStringLiteral("../autosave-unreadable")));
    const QDir asideFolder(aside);
    QStringList moved;
    for (const QString &name : names) {
        if (!QDir().mkpath(aside))
            break;
        QString target = name;
        for (int n = 2; asideFolder.exists(target); ++n)
            target = QStringLiteral("%1 (%2)").arg(name).arg(n);
        if (QFile::rename(folder.filePath(name), asideFolder.filePath(target)))
            moved.append(target);
        else
            qWarning().noquote() << "Autosave file not recovered, kept:" << folder.filePath(name);
    }
    if (moved.isEmpty())
        return;
    UserPrompt::current().warning(
        tr("Warning"),
        tr("These autosaved designs could not be read and were not opened. They were moved to "
           "%1:\n%2")
            .arg(QDir::toNativeSeparators(aside), moved.join(QLatin1Char('\n'))));
}
