// Printing a document tab and handing it to the cut dialog.

#include "canvas/canvashost.h"
#include "canvas/dialoglauncher.h"
#include "canvas/svgview.h"
#include "document/svgoverlapcheck.h"
#include "editing/plotcut.h"
#include "model/svgmatrix.h"
#include "platform/userprompt.h"

#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace {

constexpr double kMillimetresPerInch = 25.4;

} // namespace

void CSVGView::print()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!UserPrompt::current().printSetup(printer))
        return;
    // Made before the printer starts: no blank page when there is nothing to print.
    const std::unique_ptr<PlotCut> sheet = printSheet();
    if (!sheet)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        UserPrompt::current().warning(tr("Warning"), tr("The printer could not be started."));
        return;
    }
    paintPrintSheet(*sheet, painter, printer.resolution());
    painter.end();
}

void CSVGView::renderForPrint(QPainter &painter, double dotsPerInch)
{
    if (const std::unique_ptr<PlotCut> sheet = printSheet())
        paintPrintSheet(*sheet, painter, dotsPerInch);
}

std::unique_ptr<PlotCut> CSVGView::printSheet()
{
    // What the cut dialog cuts: the pieces on the canvas, after the overlap
    // check (which warns and gives nothing when it refuses).
    const std::shared_ptr<PlotCut::Source> source = PlotCut::freeze(m_document);
    return source ? PlotCut::prepare(*source, m_document.canvasRect()) : nullptr;
}

void CSVGView::paintPrintSheet(const PlotCut &sheet, QPainter &painter, double dotsPerInch)
{
    // The pieces turned a quarter to the left about the origin, from the
    // page's corner.
    const double dotsPerMillimetre = dotsPerInch / kMillimetresPerInch;
    const CSVGMatrix turn = CSVGMatrix::rotation(-90.0);
    const QRectF content = sheet.contentBox().transformed(turn).toQRectF();
    CSVGMatrix placing = CSVGMatrix::scaling(dotsPerMillimetre, dotsPerMillimetre);
    placing.multiply(CSVGMatrix::translation(-content.left(), -content.top()));
    placing.multiply(turn);
    sheet.paint(painter, placing, false);
}

void CSVGView::plot()
{
    m_document.overlapCheck().checkNow(true);
    if (!m_document.confirmNoIntersection())
        return;
    // The pieces the dialog's cut will hold, counted from the design as the
    // editor holds it: no plot text is written and drawn to count them.
    const int pieces = PlotCut::countPieces(m_document, m_document.canvasRect());
    if (pieces < 0)
        return;
    if (pieces == 0) {
        UserPrompt::current().warning(tr("Warning"), tr("No pieces to cut!"));
        return;
    }
    DialogLauncher::current().openPlotDialog(m_document, m_documentName, this);
}
