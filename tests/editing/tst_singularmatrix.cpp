#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "document/toolnumbers.h"
#include "editing/handleediting.h"
#include "editing/mergeoffset.h"
#include "editing/nodepicking.h"
#include "editing/toolstatemachine.h"
#include "model/svgelementshape.h"
#include "support/svgload.h"
#include "support/testenvironment.h"
#include "support/treedump.h"

#include <QPainterPath>

#include <clipper.hpp>

// Commands that rebuild a piece in document coordinates carry it back
// through the inverse of its parent's matrix. A parent that flattens the
// plane onto a line has none: the command must leave the design as it was
// (no "matrix(inf,...)" or NaN written into it) and record no undo step.
class tst_SingularMatrix : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void commandChangesNothing_data();
    void commandChangesNothing();
    void invertibleParentStillWorks();
};

namespace {

enum class Command { InsertVertex, Offset, PartialExpand, FrameDrag };

// (x, y) maps to (x + y, x + y): every piece lies on the diagonal.
const char kFlattened[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200mm" height="200mm"
  viewBox="0 0 200 200"><g id="flat" transform="matrix(1,1,1,1,0,0)">
  <path id="piece" d="M0 0 L10 0 L10 10 L0 10 Z"/>
  <g id="frame"><rect x="0" y="0" width="10" height="10"/></g></g></svg>)svg";

void run(CSVGDocument &document, Command command)
{
    CSVGElement *piece = document.getElementById(QStringLiteral("piece"));
    CSVGElement *frame = document.getElementById(QStringLiteral("frame"));
    switch (command) {
    case Command::InsertVertex:
        document.selectElement(piece, Qt::green);
        HandleEditing::insertVertex(document, QPointF(5, 5)); // on the flattened outline
        break;
    case Command::Offset:
        document.selectElement(piece, Qt::green);
        MergeOffset::offsetSelection(document, 2, 0.01, ClipperLib::jtRound,
                                     ClipperLib::etClosedPolygon);
        break;
    case Command::PartialExpand:
        document.selectElement(piece, Qt::green);
        ToolStateMachine::setTool(document, Tool::PartialExpand);
        NodePicking::pickNodes(document, QRectF(-1, -1, 2, 2), false);
        NodePicking::partialExpand(document, QPainterPath(), 5);
        break;
    case Command::FrameDrag: {
        CSVGHandle corner;
        corner.element = frame;
        corner.index = 10003;
        document.selectElement(frame, Qt::green);
        document.setHotHandle(corner);
        HandleEditing::beginHandleEdit(document);
        HandleEditing::moveHandle(document, QPointF(40, 40), corner, false);
        document.endTransformAction();
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(Command)

void tst_SingularMatrix::commandChangesNothing_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("insert vertex") << Command::InsertVertex;
    QTest::newRow("offset") << Command::Offset;
    QTest::newRow("partial expand") << Command::PartialExpand;
    QTest::newRow("frame drag") << Command::FrameDrag;
}

void tst_SingularMatrix::commandChangesNothing()
{
    QFETCH(Command, command);
    auto document = ZorbixTest::loadSvg(QString::fromLatin1(kFlattened));
    QVERIFY(document);
    CSVGElement *root = document->getRootElement();
    const QString before = ZorbixTest::dumpTree(root, ZorbixTest::DumpWithIds);

    run(*document, command);

    const QString after = ZorbixTest::dumpTree(root, ZorbixTest::DumpWithIds);
    QCOMPARE(after, before);
    QVERIFY(!after.contains(QLatin1String("inf")) && !after.contains(QLatin1String("nan")));
    QCOMPARE(document->undoStack().count(), std::size_t(0));
}

// The same commands under an invertible group still do their work, so that
// the test above does not pass by every command doing nothing.
void tst_SingularMatrix::invertibleParentStillWorks()
{
    QString text = QString::fromLatin1(kFlattened);
    text.replace(QLatin1String("matrix(1,1,1,1,0,0)"), QLatin1String("matrix(2,0,0,2,5,5)"));
    for (Command command :
         { Command::InsertVertex, Command::Offset, Command::PartialExpand, Command::FrameDrag }) {
        auto document = ZorbixTest::loadSvg(text);
        QVERIFY(document);
        const QString before = ZorbixTest::dumpTree(document->getRootElement());
        // Points of the invertible layout: the piece spans (5, 5) to (25, 25).
        CSVGElement *piece = document->getElementById(QStringLiteral("piece"));
        if (command == Command::InsertVertex) {
            document->selectElement(piece, Qt::green);
            HandleEditing::insertVertex(*document, QPointF(15, 5));
        } else if (command == Command::PartialExpand) {
            document->selectElement(piece, Qt::green);
            ToolStateMachine::setTool(*document, Tool::PartialExpand);
            NodePicking::pickNodes(*document, QRectF(4, 4, 2, 2), false);
            NodePicking::partialExpand(*document, QPainterPath(), 5);
        } else {
            run(*document, command);
        }
        QVERIFY2(ZorbixTest::dumpTree(document->getRootElement()) != before,
                 qPrintable(QString::number(int(command))));
        QCOMPARE(document->undoStack().count(), std::size_t(1));
    }
}

ZORBIX_TEST_MAIN(tst_SingularMatrix)
#include "tst_singularmatrix.moc"
