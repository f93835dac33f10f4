#pragma once

#include "dialogs/webpage.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QScrollArea;
class QVBoxLayout;

// The fields of the tutorial-video list request, in the order they are sent.
QList<QPair<QString, QVariant>> videoListParameters();

// One tutorial video: its thumbnail and title; a left press opens its page.
class VideoItemWidget : public QWidget
{
    Q_OBJECT

public:
    VideoItemWidget(const QString &imageUrl, const QString &title, const QString &pageUrl,
                    QWidget *parent = nullptr);

    QString pageUrl() const { return m_pageUrl; }
    QLabel *thumbnailLabel() const { return m_thumbnail; }
    QLabel *titleLabel() const { return m_title; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_pageUrl;
    QNetworkAccessManager *m_network = nullptr;
    QLabel *m_thumbnail = nullptr;
    QLabel *m_title = nullptr;
};

// The tutorial videos as one scrolling row of tiles.
class VideoWidget : public QMainWindow
{
    Q_OBJECT

public:
    explicit VideoWidget(QWidget *parent = nullptr);

    // The tiles in the order of the list.
    QList<VideoItemWidget *> tiles() const;

public slots:
    void initData();
    void onNetworkReplyFinished(QNetworkReply *reply);

signals:
    // The list arrived (or failed) and the row is built.
    void listLoaded();

private:
    QNetworkAccessManager *m_network = nullptr;
    QWidget *m_central = nullptr;
    QVBoxLayout *m_centralLayout = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_contentLayout = nullptr;
    QWidget *m_row = nullptr;
};
