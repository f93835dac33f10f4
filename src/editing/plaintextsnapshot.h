#pragma once

#include "model/svgelementsnapshot.h"

#include <QByteArray>
#include <QJsonArray>

#include <memory>

class CSVGDocument;

// The plain text of a design (SvgWriter::exportSvgDocument without clip,
// strips or end marks) made in two halves: the snapshot, taken in a moment
// on the document's thread and sharing every value with the elements, and the
// text written from it later on any thread while the document is edited on.
// Unlike the export, taking it leaves the document as it is.
class CSVGPlainTextSnapshot
{
public:
    explicit CSVGPlainTextSnapshot(const CSVGDocument &document);
    // The same with the geometry of the shapes (CSVGElementSnapshot::WithGeometry).
    CSVGPlainTextSnapshot(CSVGDocument &document, CSVGElementSnapshot::WithGeometry);
    // The same of a root taken apart (CSVGElementSnapshot::InParts) and the
    // document's custom positions.
    CSVGPlainTextSnapshot(std::unique_ptr<CSVGElementSnapshot> root, const QJsonArray &positions);
    ~CSVGPlainTextSnapshot();
    CSVGPlainTextSnapshot(const CSVGPlainTextSnapshot &) = delete;
    CSVGPlainTextSnapshot &operator=(const CSVGPlainTextSnapshot &) = delete;

    // The declaration and the text as UTF-8: byte for byte what the export
    // followed by QString::toUtf8 gave when the snapshot was taken. Uses the
    // snapshot up; a second call gives the declaration alone.
    QByteArray takeUtf8();
    // The root alone as the export writes it before reading it back (its
    // namespaces and custom positions marked), no declaration: the text
    // PlotPreparation::readBack takes. Empty without a root. Uses the
    // snapshot up as well.
    QByteArray takeRootUtf8();
    // The root takeRootUtf8 writes (its namespaces and custom positions
    // marked), for a reader that needs no text; null without a root. Uses
    // the snapshot up as well.
    std::unique_ptr<CSVGElementSnapshot> takeRoot();

private:
    std::unique_ptr<CSVGElementSnapshot> m_root;
    QJsonArray m_positions;
};
