#pragma once

#include <QDialog>
#include <QJsonObject>

#include <memory>

class CSVGDocument;

namespace Ui {
class UIVedaVuraza;
}

// The settings dialog of the online nesting road: sheet, spacing, time and
// rotation (kept in the settings group "online"), a fit check of the
// selected pieces, then the online nesting dialog for a job made of copies of
// the pieces. When the job comes back arranged, each returned piece's
// "transform" replaces that of the piece with the same id.
//
// Ends Accepted only when a result was applied; Stop, Escape, a refused or
// failed job and a cancelled online dialog end Rejected with the document
// unchanged. A fit check that refuses keeps the dialog open.
class VedaVurazaDialog : public QDialog
{
    Q_OBJECT
public:
    // document: the design whose selection is nested; not owned.
    VedaVurazaDialog(CSVGDocument *document, QWidget *parent = nullptr);
    ~VedaVurazaDialog() override;

    // Sent as the job's "name".
    void setDesignName(const QString &name);
    QString designName() const { return m_designName; }

    // The nesting parameters as the job document's root attribute "params":
    // Base64 of Qt's binary JSON of {"time", "spacing", "rotation", "length", "width"}.
    static QString paramsText(int time, double spacing, int rotation, double length, double width);
    // Copies the "transform" of every top-level shape of the arranged SVG onto
    // the document's element with the same id; returns how many were set.
    static int applyResult(CSVGDocument &document, const QByteArray &arrangedSvg);

public slots:
    void on_pushButtonStart_clicked();
    void on_pushButtonStop_clicked();
    void changeMessage(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void readSettings();
    QJsonObject buildJob(int time, double spacing, int rotation, double length, double width);

    std::unique_ptr<Ui::UIVedaVuraza> m_ui;
    QString m_designName;
    CSVGDocument *m_document; // not owned
};

// What the canvas's nesting command runs for an account with online nesting:
// the dialog above, modal, over parent. Returns the dialog's result.
int runOnlineNesting(CSVGDocument &document, const QString &designName, QWidget *parent);
