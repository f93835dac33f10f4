/*
 * Gives mouse-driven tests a shown canvas and turns scene points into the mouse events its
 * viewport receives. The fixture puts its own screen metrics and dialog launcher in use, builds a
 * view on the fake host, loads an SVG if one is given, then sets scale and centre. The gesture
 * helpers map their points through at() as each event is made, so tests work in design millimetres
 * under the current transform. What the canvas did is read afterwards from the document, the host,
 * the prompt or the launcher.
 */
#pragma once

#include "canvas/dialoglauncher.h"
#include "canvas/fakecanvashost.h"
#include "canvas/svgview.h"
#include "platform/screenmetrics.h"
#include "support/scriptedprompt.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <memory>

namespace ZorbixTest {

// A dialog launcher that opens a plain dialog as the text dialog and
// records the positions handed to it.
class FakeDialogLauncher : public DialogLauncher
{
public:
    int textDialogsOpened = 0;
    QVector<QPointF> positions;

    QDialog *openTextDialog(CSVGView &view) override
    {
        ++textDialogsOpened;
        // The view is the parent, so the dialog goes with it at the latest; it is handed back
        // without being shown.
        auto *dialog = new QDialog(&view);
        dialog->setModal(false);
        return dialog;
    }
    void setTextDialogPosition(QDialog &, const QPointF &position) override
    {
        positions.append(position);
    }
};

// A shown canvas at 2 pixels per design millimetre (zoom 0.5) whose scene
// origin is well inside the viewport, with the prompt, the host and the
// dialog launcher replaced.
struct CanvasFixture
{
    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse. Each replacement exists before the override that refers to it, and the view, which
    // gets a pointer to the host, goes before all of them.
    FixedScreenMetrics metrics { 4.0 };
    ScreenMetrics::Override metricsInUse { metrics };
    ScriptedPrompt prompt;
    FakeDialogLauncher launcher;
    DialogLauncher::Override launcherInUse { launcher };
    FakeCanvasHost host;
    std::unique_ptr<CSVGView> view;
    // The constructor goes on even if the window is not exposed in time, so a test has to check
    // this itself.
    bool exposed = false;

    explicit CanvasFixture(const QByteArray &svg = QByteArray())
    {
        view = std::make_unique<CSVGView>(&host);
        view->resize(800, 600);
        if (!svg.isEmpty())
            view->loadData(svg);
        // Set after the load, so scale and centre hold whatever the load did to the view.
        view->setTransform(QTransform::fromScale(2.0, 2.0));
        view->centerOn(QPointF(150.0, 100.0));
        view->show();
        exposed = QTest::qWaitForWindowExposed(view.get());
        view->setFocus();
    }

    CSVGDocument &document() { return view->document(); }
    QWidget *viewport() { return view->viewport(); }
    // The result is a whole pixel, so at 2 pixels per millimetre it can be a quarter of a
    // millimetre off.
    QPoint at(const QPointF &scenePoint) { return view->mapFromScene(scenePoint); }
    CSVGElement *byId(const char *id) { return document().getElementById(QString::fromLatin1(id)); }

    void press(const QPointF &p, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(viewport(), button, modifiers, at(p));
    }
    void release(const QPointF &p, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseRelease(viewport(), button, modifiers, at(p));
    }
    // A move event as the window system sends it, buttons held or not.
    void move(const QPointF &p, Qt::MouseButtons buttons = Qt::NoButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint pos = at(p);
        // A move changes no button, so the event's own button is NoButton and the held ones go in
        // buttons.
        QMouseEvent event(QEvent::MouseMove, pos, viewport()->mapToGlobal(pos), Qt::NoButton,
                          buttons, modifiers);
        QApplication::sendEvent(viewport(), &event);
    }
    void click(const QPointF &p, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(p, button, modifiers);
        release(p, button, modifiers);
    }
    void drag(const QPointF &from, const QPointF &to,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(from, Qt::LeftButton, modifiers);
        // Dragging from (0, 0) to (20, 10) moves through (10, 5) first, so the canvas sees a step
        // under way before the final position.
        move((from + to) / 2.0, Qt::LeftButton, modifiers);
        move(to, Qt::LeftButton, modifiers);
        release(to, Qt::LeftButton, modifiers);
    }
};

} // namespace ZorbixTest
