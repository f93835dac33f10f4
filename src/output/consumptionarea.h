#pragma once

#include <QThread>

class CSVGDocument;

// Sums, off the GUI thread, the film area covered by the pieces of a design:
// for every shape directly under the root, each flattened subpath of its
// outline counts with its absolute area (holes add, overlaps count twice).
// Reports once by totalArea(), in square millimetres. The document is read
// without a lock and must stay unchanged while the thread runs.
class ConsumptionArea : public QThread
{
    Q_OBJECT

public:
    ConsumptionArea(CSVGDocument *document, QObject *parent);
    // Waits for a running sum: a thread object must not go while its thread
    // runs (its owner may be closed before the sum is done).
    ~ConsumptionArea() override;

    // Threads of the parallel sum: all hardware threads when fewer than 3,
    // else two are left free; at least 1.
    static int workerCount(int hardwareThreads);

signals:
    void totalArea(double area);

protected:
    void run() override;

private:
    CSVGDocument *const m_document; // not owned
};
