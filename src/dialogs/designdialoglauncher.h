#pragma once

#include "canvas/dialoglauncher.h"

// Opens the design dialogs of this library for the canvas. The main window
// installs one for the life of the process.
class DesignDialogLauncher : public DialogLauncher
{
public:
    QDialog *openTextDialog(CSVGView &view) override;
    void setTextDialogPosition(QDialog &dialog, const QPointF &position) override;
    int openPlotDialog(CSVGDocument &document, const QString &designName, QWidget *parent) override;
    std::optional<QString> runGradientDialog() override;
    std::optional<QString> runPatternDialog() override;
    std::optional<QSizeF> runCanvasDialog(QWidget *parent) override;
    void runAboutDialog() override;
    std::optional<QSizeF> runSizeModifyDialog(const QSizeF &size, QWidget *parent) override;
    std::optional<double> runSizeExpandDialog(bool withInward, const QString &title,
                                              QWidget *parent) override;

    std::optional<QList<Corvane::Polygon>> runTracingDialog(int mode, const QString &imageFile,
                                                            QWidget *parent) override;
    // --- Cloud save ------------------------------------------------------------
    int runSaveFile(const QString &svgText, const QImage &preview, QWidget *parent) override;
};
