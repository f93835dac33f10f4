#pragma once

#include "canvas/canvashost.h"

#include <QSizeF>
#include <QStringList>

#include <functional>

namespace ZorbixTest {

// A main window stand-in that records what the canvas asks of it.
class FakeCanvasHost : public CanvasHost
{
public:
    QRectF page { 0.0, 0.0, 1200.0, 600.0 };
    bool closeAnswer = true;

    int actionUpdates = 0;
    // Runs as the canvas asks for its actions to be updated, when set.
    std::function<void()> actionsUpdated;
    QVector<QSizeF> sizeFields;
    QVector<QPointF> positions;
    int tabTitleUpdates = 0;
    int closeQuestions = 0;
    QStringList openedFiles;

    QRectF pageRect() const override { return page; }
    void updateActions() override
    {
        ++actionUpdates;
        if (actionsUpdated)
            actionsUpdated();
    }
    void updateSizeFields(double width, double height) override
    {
        sizeFields.append(QSizeF(width, height));
    }
    void showPosition(const QPointF &scenePoint) override { positions.append(scenePoint); }
    void updateTabTitle(CSVGView *) override { ++tabTitleUpdates; }
    bool confirmCloseView(CSVGView *) override
    {
        ++closeQuestions;
        return closeAnswer;
    }
    void openSvgFile(const QString &path) override { openedFiles.append(path); }
    QWidget *dialogParent() const override { return nullptr; }
};

} // namespace ZorbixTest
