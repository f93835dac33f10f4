// The nesting command of a canvas: the pieces are checked before any nesting
// engine sees them, then the account type picks the online or the local road.
#include "canvas/canvashost.h"
#include "canvas/dialoglauncher.h"
#include "canvas/svgview.h"
#include "document/svgutils.h"
#include "geometry/douglaspeucker.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"
#include "output/consumptionarea.h"
#include "platform/userprompt.h"
#include "services/httpclient.h"
#include "services/svgapplication.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThread>
#include <QVector>

#include <algorithm>

namespace {

constexpr double kSimplifyTolerance = 1e-6;

struct Piece
{
    CSVGElement *element;
    QPainterPath outline;
};

// The selected pieces whose outline keeps fewer than 3 distinct points after
// flattening and simplification, in selection order. Separation lines are not
// pieces and are left out.
QList<CSVGElement *> miscellaneousPieces(const QList<CSVGElement *> &selection)
{
    // Outlines fill caches of the elements on first reading, so they are read
    // here, one at a time; the threads below only flatten and simplify.
    QVector<Piece> pieces;
    pieces.reserve(selection.size());
    for (CSVGElement *element : selection) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(element);
        if (!shape || element->hasTearLine())
            continue;
        QPainterPath outline = shape->outlinePath();
        if (!outline.isEmpty())
            pieces.append({ element, std::move(outline) });
    }

    const DouglasPeuckerSimplify simplifier;
    const int count = pieces.size();
    const int threads = ConsumptionArea::workerCount(QThread::idealThreadCount());
    QVector<int> found;
    QMutex foundMutex;
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int i = 0; i < count; ++i) {
        QPolygonF polygon = pathToPolygon(pieces.at(i).outline);
        qDebug() << "src points:" << polygon.size();
        polygon = simplifier.simplify(polygon, kSimplifyTolerance);
        qDebug() << "dest points:" << polygon.size();
        if (polygon.size() > 1 && polygon.first() == polygon.last())
            polygon.removeLast();
        if (polygon.size() < 3) {
            QMutexLocker locker(&foundMutex);
            found.append(i);
        }
    }
    std::sort(found.begin(), found.end());
    QList<CSVGElement *> result;
    for (int i : qAsConst(found))
        result.append(pieces.at(i).element);
    return result;
}

bool isGroup(CSVGElement *element)
{
    return element && element->isShape() && element->tagId() == CSVGElementTag::G;
}

} // namespace

void CSVGView::vavoZarazSelection()
{
    if (!checkSelection(true))
        return;
    qDebug() << "begin optimization ";
    QElapsedTimer stopwatch;
    stopwatch.start();
    const QList<CSVGElement *> selection = m_document.getSelection();
    const QList<CSVGElement *> miscellaneous = miscellaneousPieces(selection);
    qDebug() << "optimization time: " << stopwatch.elapsed();

    if (!miscellaneous.isEmpty()) {
        UserPrompt::current().warning(tr("Warning"),
                                      tr("Please handle the miscellaneous pieces first!"));
        // Only the pieces to handle stay selected, so that the user sees them.
        const CSVGDocument::RefreshBatch batch(&m_document);
        m_document.clearSelection();
        for (CSVGElement *element : miscellaneous)
            m_document.selectElement(element, Qt::green);
        return;
    }

    // With one piece selected, nesting takes the whole design: every group of
    // it must be checked, not only the selection.
    QList<CSVGElement *> candidates;
    if (selection.size() < 2) {
        if (CSVGElement *root = m_document.getRootElement()) {
            for (int i = 0; i < root->childCount(); ++i)
                candidates.append(root->child(unsigned(i)));
        }
    } else {
        candidates = selection;
    }
    for (CSVGElement *element : qAsConst(candidates)) {
        if (isGroup(element) && CSVGUtils::hasSeparateParts(element, &m_document)) {
            UserPrompt::current().warning(
                tr("Warning"),
                tr("Please check the graphics: multiple individual objects cannot be typeset "
                   "directly when combined; ungroup them first before typesetting."));
            return;
        }
    }

    const SVGApplication *app = SVGApplication::instance();
    if (!app)
        return;
    const QPointer<CSVGView> view(this);
    HttpClient(app->apiBaseUrl() + QStringLiteral("user/index"))
        .addHeader(QStringLiteral("token"), app->savedToken())
        .onSuccess([view](const QString &reply) {
            if (view)
                view->onAccountTypeReply(reply);
        })
        .post();
}

void CSVGView::onAccountTypeReply(const QString &reply)
{
    const QJsonValue data
        = QJsonDocument::fromJson(reply.toUtf8()).object().value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    // Read as an integer: a number or a numeric text; anything else is 0.
    const int accountType = data.toObject()
                                .value(QStringLiteral("userinfo"))
                                .toObject()
                                .value(QStringLiteral("allowtype"))
                                .toVariant()
                                .toInt();
    QWidget *parent = m_host ? m_host->dialogParent() : nullptr;
    DialogLauncher &launcher = DialogLauncher::current();
    const int result = accountType != 0
        ? launcher.runOnlineNesting(m_document, m_documentName, parent)
        : launcher.execLocalPlacement(m_document, parent);
    if (result == QDialog::Accepted)
        alignLeftBottom();
}
