#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

class CSVGView;
class QWidget;

// Everything a canvas asks of the main window that holds it. The canvas
// layer sits below the main window, so it reaches the window only through
// this interface; the main window implements it and tests use a double.
class CanvasHost
{
public:
    virtual ~CanvasHost() = default;

    // The page (film) rectangle in millimetres, as the canvas setting gives
    // it. A negative width means a roll without a fixed length.
    virtual QRectF pageRect() const = 0;
    // Re-evaluates which commands are enabled after a change of state.
    virtual void updateActions() = 0;
    // Shows the size of the selection (millimetres) in the size fields.
    virtual void updateSizeFields(double width, double height) = 0;
    // Shows the pointer's position in document millimetres.
    virtual void showPosition(const QPointF &scenePoint) = 0;
    // Refreshes the tab text of the view (name, modified mark).
    virtual void updateTabTitle(CSVGView *view) = 0;
    // Asks whether the view's unsaved changes may be dropped; true to go on.
    virtual bool confirmCloseView(CSVGView *view) = 0;
    // Opens the ".svg" file in a tab of its own.
    virtual void openSvgFile(const QString &path) = 0;
    // The widget that parents the canvas's modal and modeless dialogs.
    virtual QWidget *dialogParent() const = 0;
};
