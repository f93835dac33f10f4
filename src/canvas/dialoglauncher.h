#pragma once

#include "common/tracing/tracepolygon.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

class CSVGDocument;
class CSVGView;
class QDialog;
class QImage;
class QPointF;
class QWidget;

// The canvas's only way to open dialogs that live in higher layers (design,
// tracing, nesting and cutting dialogs). The main window installs the
// launcher that builds the real dialogs; tests install one that answers
// without showing anything.
//
// Each dialog the canvas needs gets one virtual operation here. Without an
// installed launcher the base operations refuse (the dialog counts as
// rejected), so a canvas never opens a higher-layer dialog behind the back of
// a test.
class DialogLauncher
{
public:
    virtual ~DialogLauncher();

    // The launcher in use: the installed one, else the refusing base.
    static DialogLauncher &current();
    // Makes launcher the one in use (the main window, for the life of the
    // process); null goes back to the refusing base.
    static void install(DialogLauncher *launcher);

    // The text tool: opens a modeless text dialog for view starting at (0, 0),
    // owned by the view (its Qt child), and returns it. The base opens
    // nothing and returns null.
    virtual QDialog *openTextDialog(CSVGView &view);
    // Hands a point picked on the canvas (scene millimetres) to a dialog that
    // openTextDialog returned. The base does nothing.
    virtual void setTextDialogPosition(QDialog &dialog, const QPointF &position);

    // The cut dialog for the document under the design's name, run modally
    // over parent; returns its result code. The base shows nothing and
    // returns QDialog::Rejected.
    virtual int openPlotDialog(CSVGDocument &document, const QString &designName, QWidget *parent);
    // The nesting command's local road: runs the local placement dialog modally on document,
    // over parent, and returns its result (a QDialog::DialogCode). The base opens nothing and
    // returns QDialog::Rejected.
    virtual int execLocalPlacement(CSVGDocument &document, QWidget *parent);
    // Online nesting of document's selection: runs the nesting command dialog
    // modally over parent with the design's name and returns its result,
    // Accepted only when the arranged pieces were applied. The base refuses.
    virtual int runOnlineNesting(CSVGDocument &document, const QString &designName,
                                 QWidget *parent);

    // Installs a launcher for the lifetime of the guard and restores the previous one after.
    class Override
    {
    public:
        explicit Override(DialogLauncher &launcher);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        DialogLauncher *m_previous;
    };

private:
    static DialogLauncher *s_installed;

public:
    // The gradient fill dialog, run modally without parent: the fill fragment
    // when accepted, nothing when rejected. The base refuses.
    virtual std::optional<QString> runGradientDialog();
    // The hatch pattern dialog, the same way.
    virtual std::optional<QString> runPatternDialog();
    // The canvas size dialog over parent: when accepted it has stored the unit
    // and the canvas size, which it returns in millimetres. The base refuses.
    virtual std::optional<QSizeF> runCanvasDialog(QWidget *parent);
    // The About box, run modally without parent. The base shows nothing.
    virtual void runAboutDialog();

    // The resize dialog over parent, starting from size (millimetres): the
    // size chosen when accepted. The base refuses.
    virtual std::optional<QSizeF> runSizeModifyDialog(const QSizeF &size, QWidget *parent);
    // The offset-distance dialog over parent, titled title; withInward offers
    // the inward direction too. The distance in millimetres when accepted
    // (negative inward). The base refuses.
    virtual std::optional<double> runSizeExpandDialog(bool withInward, const QString &title,
                                                      QWidget *parent);

    // --- Pictures and tracing ---------------------------------------------------------
    // The perspective and tracing dialog in mode (0 image contour, 1 vector
    // engine) over parent, on the picture file: the traced outlines when
    // accepted, nothing when cancelled. The base refuses.
    virtual std::optional<QList<Corvane::Polygon>> runTracingDialog(int mode,
                                                                    const QString &imageFile,
                                                                    QWidget *parent);

    // --- Cloud save ------------------------------------------------------------
    // The cloud-save dialog over parent with the design's SVG text and its
    // preview, run modally; returns its result code. The base shows nothing
    // and returns QDialog::Rejected.
    virtual int runSaveFile(const QString &svgText, const QImage &preview, QWidget *parent);
};
