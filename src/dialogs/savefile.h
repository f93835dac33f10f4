#pragma once

#include "services/networkmanager.h"

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTemporaryDir;

// Saves the design of a tab to the user's saved designs on the online service:
// the design and its preview go to object storage first, and the record that
// points at them is sent only once both are stored, so a listed design always
// opens.
class SaveFile : public QDialog
{
    Q_OBJECT

public:
    explicit SaveFile(QWidget *parent = nullptr);
    ~SaveFile() override;

    // The design's SVG text and its preview. Called once, before the dialog is shown.
    void setData(const QString &svgText, const QImage &preview);

    // The record's object stem: a time stamp ("yyMMddhhmmss" for a new save,
    // seconds since 1970 for an overwrite) and ten letters drawn from a
    // generator seeded with the time's milliseconds.
    static QString makeStem(const QDateTime &now, bool overwrite);
    // Storage region of a signed-upload area (2 to 5); empty for other areas.
    static QString regionOf(int mediaArea);

    // Tests: the clock of the stems and the dialog's own client.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    NetworkManager *networkManager() const { return m_network; }
    QLineEdit *fileNameEdit() const { return m_fileName; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *coverButton() const { return m_cover; }
    // True while the objects of a save are on their way; its files are kept until then.
    bool isUploading() const { return m_pendingUploads > 0; }
    // The folder of the save in progress (empty when none).
    QString workFolder() const;

public slots:
    void saveToApiFile();
    void coverToApiFile();

signals:
    // The save ended: recorded, refused or failed.
    void submissionFinished(bool recorded);

private:
    void submit(bool overwrite);
    void startUploads(int mediaArea);
    // reason: why an upload failed, shown with the failure.
    void uploadFinished(bool success, const QString &reason = QString());
    void sendRecord();
    void finish(bool recorded);

    QLineEdit *m_fileName = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cover = nullptr;
    QPointer<NetworkManager> m_network;
    QString m_svgText;
    QImage m_preview;
    std::function<QDateTime()> m_clock;

    // The save in progress.
    std::shared_ptr<QTemporaryDir> m_folder;
    QString m_stem;
    QString m_name;
    int m_mediaArea = 0;
    bool m_overwrite = false;
    int m_pendingUploads = 0;
    bool m_uploadFailed = false;
    QString m_failureReason; // of the first upload that failed
};
