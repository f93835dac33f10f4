// Commands over many pieces and their undo and redo: every state comes back
// whole (text, ids, selection, tile index, each element's place among its
// siblings), however the lists of the tree and the selection were changed.

#include "document/svgdocument.h"
#include "document/svgtiles.h"
#include "editing/curvetools.h"
#include "editing/grouping.h"
#include "editing/redoandrepair.h"
#include "editing/selectioncommands.h"
#include "editing/undoentry.h"
#include "model/svgelement.h"
#include "model/svgrect.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QLineF>
#include <QVector>

#include <map>
#include <memory>

namespace {

enum class Command { DeleteAll, DeleteEveryThird, GroupAllThenUngroup, MirrorCopy };

constexpr int Pieces = 150;
constexpr int PerColumn = 12;

// A square outline about (x, y); every eighth piece is a group of two
// smaller squares side by side. (A group with a hole in it would be marked
// by the grouping, and those marks stay after its undo.)
QString design()
{
    QString text = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" "
                                  "height=\"400\" viewBox=\"0 0 400 400\">\n");
    const auto square = [](double x, double y, double half) {
        return QStringLiteral("<path fill=\"none\" stroke=\"#000000\" d=\"M%1 %2 H%3 V%4 H%1 Z\"/>")
            .arg(x - half)
            .arg(y - half)
            .arg(x + half)
            .arg(y + half);
    };
    for (int i = 0; i < Pieces; ++i) {
        const double x = 20.0 + 25.0 * (i / PerColumn);
        const double y = 20.0 + 25.0 * (i % PerColumn);
        if (i % 8 == 7) {
            text += QStringLiteral("<g>") + square(x - 5, y, 4) + square(x + 5, y, 4)
                + QStringLiteral("</g>");
        } else {
            text += square(x, y, 10);
        }
        text += QLatin1Char('\n');
    }
    return text + QStringLiteral("</svg>\n");
}

// Everything a command and its undo must give back.
struct State
{
    QString text;
    QStringList selection;
    QStringList tiles;

    bool operator==(const State &other) const
    {
        return text == other.text && selection == other.selection && tiles == other.tiles;
    }
};

QString describe(const State &state)
{
    return state.text + QLatin1Char('\n') + state.selection.join(QLatin1Char(' '))
        + QLatin1Char('\n') + state.tiles.join(QLatin1Char('\n'));
}

// Every element is where its parent's list says, and found by its id.
void checkTree(CSVGDocument &document, const CSVGElement *element)
{
    const QList<CSVGElement *> &children = element->childElements();
    for (int i = 0; i < children.size(); ++i) {
        const CSVGElement *child = children.at(i);
        QCOMPARE(child->parent(), element);
        QCOMPARE(element->indexOfChild(child), i);
        QCOMPARE(child->previousSibling(), i > 0 ? children.at(i - 1) : nullptr);
        QCOMPARE(child->nextSibling(), i + 1 < children.size() ? children.at(i + 1) : nullptr);
        QCOMPARE(document.getElementById(child->id()), child);
        checkTree(document, child);
        if (QTest::currentTestFailed())
            return;
    }
}

State capture(CSVGDocument &document)
{
    State state;
    CSVGElement *root = document.getRootElement();
    checkTree(document, root);
    root->writeXml(state.text, 0, CSVGRect());
    for (const CSVGElement *element : document.getSelection())
        state.selection.append(element->id());

    // The non-empty cells of the tile index by key, each with its shapes.
    document.updatePendingGeometry(root);
    std::map<qint64, QStringList> cells;
    for (const auto &tile : document.tiles()) {
        for (const CSVGElement *element : tile->elements)
            cells[tile->key].append(element->id());
    }
    for (const auto &cell : cells)
        state.tiles.append(QString::number(cell.first) + QLatin1Char(':')
                           + cell.second.join(QLatin1Char(' ')));
    return state;
}

void selectAll(CSVGDocument &document)
{
    document.clearSelection();
    for (CSVGElement *child : document.getRootElement()->childElements())
        document.selectElement(child, Qt::green);
}

} // namespace

Q_DECLARE_METATYPE(Command)

class tst_EditsOfManyPieces : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }
    void undoAndRedoGiveBackEachState_data();
    void undoAndRedoGiveBackEachState();
};

void tst_EditsOfManyPieces::undoAndRedoGiveBackEachState_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("delete all") << Command::DeleteAll;
    QTest::newRow("delete every third") << Command::DeleteEveryThird;
    QTest::newRow("group all, then ungroup") << Command::GroupAllThenUngroup;
    QTest::newRow("mirror copy") << Command::MirrorCopy;
}

// The command's steps are undone and redone, then undone and redone again.
// The text (ids included) matches the one each step left; the selection and
// the tile index after an undo or a redo match those after the same undo or
// redo the first time.
void tst_EditsOfManyPieces::undoAndRedoGiveBackEachState()
{
    QFETCH(Command, command);

    const std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(design());
    QVERIFY(document);
    CSVGElement *root = document->getRootElement();
    QCOMPARE(root->childCount(), Pieces);

    const State before = capture(*document);
    QStringList texts { before.text };
    switch (command) {
    case Command::DeleteAll:
        selectAll(*document);
        QVERIFY(SelectionCommands::deleteSelection(*document));
        QCOMPARE(root->childCount(), 0);
        break;
    case Command::DeleteEveryThird: {
        document->clearSelection();
        const QList<CSVGElement *> children = root->childElements();
        for (int i = 0; i < children.size(); i += 3)
            document->selectElement(children.at(i), Qt::green);
        QVERIFY(SelectionCommands::deleteSelection(*document));
        QCOMPARE(root->childCount(), Pieces - Pieces / 3);
        break;
    }
    case Command::GroupAllThenUngroup:
        selectAll(*document);
        Grouping::groupSelection(*document);
        QCOMPARE(root->childCount(), 1);
        texts.append(capture(*document).text);
        document->clearSelection();
        document->selectElement(root->childElements().constLast(), Qt::green);
        document->ungroupSelection();
        QVERIFY(root->childCount() > Pieces);
        break;
    case Command::MirrorCopy:
        selectAll(*document);
        CurveTools::mirrorCopy(*document, QLineF(0, 0, 0, 100));
        QVERIFY(root->childCount() > Pieces);
        break;
    }
    texts.append(capture(*document).text);
    const int steps = texts.size() - 1;

    // Whole states after undoing to each step (index = step) and after
    // redoing it, the first time.
    QVector<State> undone(steps);
    QVector<State> redone(steps + 1);
    for (int round = 0; round < 2; ++round) {
        for (int i = steps - 1; i >= 0; --i) {
            UndoEntry::undo(*document);
            const State state = capture(*document);
            QCOMPARE(state.text, texts.at(i));
            if (i == 0)
                QCOMPARE(state.tiles, before.tiles);
            if (round == 0)
                undone[i] = state;
            else
                QVERIFY2(state == undone.at(i), qPrintable(describe(state)));
        }
        for (int i = 1; i <= steps; ++i) {
            RedoAndRepair::redo(*document);
            const State state = capture(*document);
            QCOMPARE(state.text, texts.at(i));
            if (round == 0)
                redone[i] = state;
            else
                QVERIFY2(state == redone.at(i), qPrintable(describe(state)));
        }
    }
}

ZORBIX_TEST_MAIN(tst_EditsOfManyPieces)
#include "tst_editsofmanypieces.moc"
