// Speed of the tile index with many pieces: entering 20,000 rectangles spread
// over a 3000 x 1500 sheet, point hit tests (elementAt) and rectangle queries
// (tilesForRect and a walk over the shapes of the returned cells).
//
//   bench_tiles [PIECES] [QUERIES]

#include "document/svgdocument.h"
#include "model/svgelementshape.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <unordered_set>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int pieces = args.size() > 1 ? args.at(1).toInt() : 20000;
    const int queries = args.size() > 2 ? args.at(2).toInt() : 200000;
    QTextStream out(stdout);

    QRandomGenerator random(7);
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    for (int i = 0; i < pieces; ++i) {
        std::unique_ptr<CSVGElement> rect = document.createElement(QStringLiteral("rect"));
        rect->setAttribute(QStringLiteral("x"), QString::number(random.bounded(3000)), false);
        rect->setAttribute(QStringLiteral("y"), QString::number(random.bounded(1500)), false);
        rect->setAttribute(QStringLiteral("width"), QString::number(10 + random.bounded(50)), false);
        rect->setAttribute(QStringLiteral("height"), QString::number(10 + random.bounded(50)), false);
        root->appendChild(rect.release(), false, false);
    }
    root->updateCTM(nullptr, false);
    document.numberAll();
    for (CSVGElement *child : root->childElements()) // bounds cached before timing
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(child))
            shape->bounds();

    QElapsedTimer timer;
    timer.start();
    document.insertIntoTiles(root);
    const double insertMs = timer.nsecsElapsed() / 1e6;

    int hits = 0;
    timer.restart();
    for (int i = 0; i < queries; ++i) {
        if (document.elementAt(random.bounded(3000), random.bounded(1500)))
            ++hits;
    }
    const double pointUs = timer.nsecsElapsed() / 1e3 / queries;

    const int rectQueries = queries / 10;
    size_t found = 0;
    timer.restart();
    for (int i = 0; i < rectQueries; ++i) {
        const CSVGRect band(random.bounded(2900), random.bounded(1400), 100, 100);
        std::unordered_set<CSVGElement *> shapes;
        for (const CSVGTile *tile : document.tilesForRect(band))
            shapes.insert(tile->elements.begin(), tile->elements.end());
        found += shapes.size();
    }
    const double rectUs = timer.nsecsElapsed() / 1e3 / rectQueries;

    out << pieces << " pieces, " << document.tiles().size() << " tiles\n"
        << "insertIntoTiles(root): " << QString::number(insertMs, 'f', 1) << " ms\n"
        << "elementAt: " << QString::number(pointUs, 'f', 2) << " us per query (" << hits
        << " hits of " << queries << ")\n"
        << "100 x 100 rectangle query: " << QString::number(rectUs, 'f', 2)
        << " us per query (" << found / std::max(1, rectQueries) << " shapes on average)\n";
    return 0;
}
