#pragma once

#include "platform/backgroundqueue.h"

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

// Lays the document's pieces out on the film with the local placement engine. Start takes the
// pieces' outlines and hands them over off the window's thread; a poll once a second shows the
// remaining time and the efficiency and moves the pieces whenever the layout improves. The run
// ends when the time is up, on Stop or on Escape: the dialog stops the engine, moves the pieces
// to the best layout found (or says that none was found) and closes, always with Rejected.
class VavoZarazDialog : public QDialog
{
    Q_OBJECT
public:
    VavoZarazDialog(CSVGDocument *document, QWidget *parent = nullptr);
    ~VavoZarazDialog() override;

    // The best efficiency applied so far, in percent.
    double bestEfficiency() const { return m_bestEfficiency; }
    // Whether the pieces of a Start are still being prepared off the window's thread.
    bool isPreparing() const { return bool(m_preparing); }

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
    // What the preparation of a Start ended with.
    struct StartOutcome
    {
        bool running = false;
        bool threw = false;
        QString what; // a standard exception's text
    };
    // The end of a Start's preparation, on the window's thread.
    void started(const StartOutcome &outcome);
    static QString refusedText();
    // Applies the engine's layout when it beats the best one applied; false when the engine
    // has none.
    bool applyWhenBetter();
    void warnStartFailed(const QString &text, Qt::TextFormat format);
    // The pieces the film is too narrow for, each named with what it needs; empty when none.
    QString oversizedPiecesText() const;

    std::unique_ptr<Ui::AutomaticMarker> ui;
    CSVGDocument *m_document;
    // Shared with the preparation while it runs; the engine's search ends when the last owner
    // lets it go.
    std::shared_ptr<DocumentPlacement> m_placement;
    BackgroundQueue *m_queue; // child: cancels the preparation when the dialog goes
    std::shared_ptr<BackgroundQueue::Control> m_preparing;
    std::unique_ptr<QTimer> m_pollTimer; // after m_placement: stops polling before the engine goes
    QString m_idleMessage; // the status line before any run
    QElapsedTimer m_runClock;
    bool m_started = false;
    bool m_stopping = false;
    double m_totalTime = 0;
    double m_bestEfficiency = 0.00001;
};

} // namespace Orvix::Placement
