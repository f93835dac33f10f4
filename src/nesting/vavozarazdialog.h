#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <memory>

class CSVGDocument;
class DocumentPlacement;
class QKeyEvent;
class QTimer;
namespace Ui {
class AutomaticMarker;
}

namespace Orvix::Placement {

// Lays the document's pieces out on the film with the local placement engine. Start hands the
// pieces over; a poll once a second shows the remaining time and the efficiency and moves the
// pieces whenever the layout improves. The run ends when the time is up, on Stop or on Escape:
// the dialog stops the engine and closes, always with Rejected, keeping the last layout.
class VavoZarazDialog : public QDialog
{
    Q_OBJECT
public:
    VavoZarazDialog(CSVGDocument *document, QWidget *parent = nullptr);
    ~VavoZarazDialog() override;

    // The best efficiency applied so far, in percent.
    double bestEfficiency() const { return m_bestEfficiency; }

public slots:
    void on_btStart_clicked();
    void on_btStop_clicked();
    // The poll of the running search.
    void processOneThing();
    void changeMessage(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Milliseconds since the search started.
    virtual qint64 runElapsedMs() const;

private:
    void warnStartFailed(const QString &text, Qt::TextFormat format);
    // The pieces the film is too narrow for, each named with what it needs; empty when none.
    QString oversizedPiecesText() const;

    std::unique_ptr<Ui::AutomaticMarker> ui;
    CSVGDocument *m_document;
    std::unique_ptr<DocumentPlacement> m_placement;
    std::unique_ptr<QTimer> m_pollTimer; // after m_placement: stops polling before the engine goes
    QElapsedTimer m_runClock;
    bool m_started = false;
    bool m_stopping = false;
    double m_totalTime = 0;
    double m_bestEfficiency = 0.00001;
};

} // namespace Orvix::Placement
