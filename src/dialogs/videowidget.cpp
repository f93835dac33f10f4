/*
 * Shows tutorial videos as a scrolling row of clickable tiles, filled from a JSON list fetched
 * over the network. The window starts with an empty row, and a timer then posts the list request.
 * The reply handler swaps the row for a new one with a tile per entry. Each tile downloads its own
 * thumbnail and hands its page address to showWebPage on a left press. Every way the list request
 * ends emits listLoaded, so a listener is not left waiting.
 */
#include "dialogs/videowidget.h"

#include "platform/serviceconfig.h"
#include "services/boundedaccessmanager.h"
#include "services/pincheck.h"
#include "services/replylimit.h"
#include "services/svgapplication.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// The values are variants so that their types survive into the JSON body: channel goes out as the
// number 20, not as the text "20".
QList<QPair<QString, QVariant>> videoListParameters()
{
    return { { QStringLiteral("apikey"),
               ServiceConfig::value(QStringLiteral("CmsApiKey")).toString() },
             { QStringLiteral("channel"), 20 },
             { QStringLiteral("limit"), 1000 },
             { QStringLiteral("model"), QStringLiteral("video") },
             { QStringLiteral("page"), 1 } };
}

VideoItemWidget::VideoItemWidget(const QString &imageUrl, const QString &title,
                                 const QString &pageUrl, QWidget *parent)
    : QWidget(parent)
    , m_pageUrl(pageUrl)
{
    // The sizes fit together: the 1 pixel margins leave 298 by 248 inside, of which the thumbnail
    // takes 188 in height and the title area 50.
    setFixedSize(300, 250);
    setStyleSheet(QStringLiteral("border: 1px solid #E6E6E6;"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    m_thumbnail = new QLabel(this);
    m_thumbnail->setFixedSize(298, 188);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    m_thumbnail->setStyleSheet(QStringLiteral("background-color: #f0f0f0;"));
    m_thumbnail->setScaledContents(true);
    layout->addWidget(m_thumbnail);

    auto *titleArea = new QWidget(this);
    titleArea->setFixedSize(290, 50);
    auto *titleLayout = new QHBoxLayout(titleArea);
    titleLayout->setContentsMargins(5, 5, 5, 5);
    m_title = new QLabel(title, titleArea);
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("font-family: 'Microsoft YaHei'; font-size: 12pt;"));
    m_title->setFixedSize(280, 40);
    titleLayout->addWidget(m_title);
    layout->addWidget(titleArea);

    // The manager is a child of the tile, so a tile removed with its row takes its download along.
    m_network = new BoundedAccessManager(this);
    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(imageUrl)));
    ReplyLimit::watch(reply, ReplyLimit::Picture);
    // With the tile as context object, deleting it also drops this connection, so the lambda
    // cannot run on a tile that is gone.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // A failed download, like data that does not decode below, leaves the label's plain grey
        // background in place.
        if (reply->error() != QNetworkReply::NoError)
            return;
        QPixmap picture;
        if (picture.loadFromData(reply->readAll()))
            m_thumbnail->setPixmap(
                picture.scaled(298, 188, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    });
}

void VideoItemWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        showWebPage(m_pageUrl);
    QWidget::mousePressEvent(event);
}

VideoWidget::VideoWidget(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Video"));
    resize(1260, 800);
    m_central = new QWidget(this);
    m_centralLayout = new QVBoxLayout(m_central);
    m_centralLayout->setContentsMargins(10, 10, 10, 10);
    m_scroll = new QScrollArea(m_central);
    // The content follows the window's width but does not shrink below its fixed-size tiles. Five
    // tiles need 5 * 300 + 4 * 10 = 1540 pixels, more than the initial 1260, so the horizontal bar
    // appears.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget(m_scroll);
    m_contentLayout = new QHBoxLayout(m_content);
    m_contentLayout->setAlignment(Qt::AlignTop);
    m_contentLayout->setSpacing(10);
    m_contentLayout->setContentsMargins(4, 4, 4, 4);
    // The empty row gets its layout at once because tiles() reads m_row->layout() without a null
    // test and may be called before the list arrives.
    m_row = new QWidget(m_content);
    auto *rowLayout = new QHBoxLayout(m_row);
    rowLayout->setSpacing(10);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->addWidget(m_row);
    m_scroll->setWidget(m_content);
    m_centralLayout->addWidget(m_scroll);
    setCentralWidget(m_central);

    m_network = new BoundedAccessManager(this);
    // The request waits for the event loop, so the caller can still connect to listLoaded after
    // the constructor returns.
    QTimer::singleShot(100, this, &VideoWidget::initData);
}

QList<VideoItemWidget *> VideoWidget::tiles() const
{
    QList<VideoItemWidget *> found;
    for (int i = 0; i < m_row->layout()->count(); ++i)
        if (auto *tile = qobject_cast<VideoItemWidget *>(m_row->layout()->itemAt(i)->widget()))
            found.append(tile);
    return found;
}

void VideoWidget::initData()
{
    QJsonObject body;
    for (const auto &parameter : videoListParameters())
        body.insert(parameter.first, QJsonValue::fromVariant(parameter.second));
    // Without an application object the address has no scheme, so the https test below ends the
    // call before anything is sent.
    QNetworkRequest request(QUrl(svgApp ? svgApp->cmsArticleListUrl() : QString()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("token", (svgApp ? svgApp->savedToken() : QString()).toUtf8());
    // The token travels only over https.
    if (request.url().scheme() != QLatin1String("https")) {
        // Here the signal comes from within initData itself, not later from the event loop as
        // after a request.
        emit listLoaded();
        return;
    }
    QNetworkReply *reply
        = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    ReplyLimit::watch(reply, ReplyLimit::Json);
    // The token goes only to the service itself.
    PinCheck::guard(reply, PinCheck::pinsInForce());
    connect(reply, &QNetworkReply::finished, this,
            [this, reply] { onNetworkReplyFinished(reply); });
}

// The old tiles are replaced only by a usable answer; after a network error, a rejected pin or
// another code they stay as they are.
void VideoWidget::onNetworkReplyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError && !PinCheck::rejected(reply)) {
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // Text that is not JSON, a missing code and a code sent as the string "1" all become -1
        // here and count as failure.
        if (answer.value(QStringLiteral("code")).toInt(-1) == 1) {
            const QJsonArray videos = answer.value(QStringLiteral("data")).toArray();
            // takeAt passes the item to the caller and leaves its widget alive, so both are
            // deleted, the widget first because it is reached through the item. From here until
            // m_row is set again it points to a deleted widget, so tiles() must not be called in
            // between.
            while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            m_row = new QWidget(m_content);
            auto *rowLayout = new QHBoxLayout(m_row);
            rowLayout->setSpacing(10);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            // A missing data array gives an empty row, and missing fields give empty strings. Each
            // tile starts its download as it is constructed.
            for (const QJsonValue &video : videos)
                rowLayout->addWidget(
                    new VideoItemWidget(video[QStringLiteral("image")].toString(),
                                        video[QStringLiteral("title")].toString(),
                                        video[QStringLiteral("share_url")].toString(), m_row));
            m_contentLayout->addWidget(m_row);
        }
    }
    emit listLoaded();
}
