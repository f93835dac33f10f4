// The picture and nesting commands of the main window; the current canvas
// does the work.
#include "mainwindow/mainframe.h"

#include "canvas/svgview.h"
#include "platform/userprompt.h"

#include <QAction>

// Wires five menu actions to slots that pass the command on to m_currentView. That pointer is null
// while no design tab is current, so every slot tests it first. The entries of m_actions must be
// created before this runs.
void CMainFrame::connectPictureAndNestingActions()
{
    connect(m_actions[ActSupperNesting], &QAction::triggered, this, &CMainFrame::VavoZaraz);
    connect(m_actions[ActImage], &QAction::triggered, this, &CMainFrame::OnDrawImage);
    connect(m_actions[ActPrintImage], &QAction::triggered, this, &CMainFrame::OnPrintImage);
    connect(m_actions[Act3DImaging], &QAction::triggered, this, &CMainFrame::OnImageContour);
    connect(m_actions[ActVectorEngine], &QAction::triggered, this, &CMainFrame::OnVectorEngine);
}

void CMainFrame::VavoZaraz()
{
    if (m_currentView)
        m_currentView->vavoZarazSelection();
}

void CMainFrame::OnDrawImage()
{
    // Tested before the dialog opens, so no file is asked for without a canvas to take it.
    if (!m_currentView)
        return;
    const QString path = UserPrompt::current().openFileName(
        tr("Open File..."), QStringLiteral("."), tr("image (*.png *.jpg *.bmp);;All(*.*)"));
    // The path is empty when the dialog is cancelled; the "All" filter means it need not name an
    // image.
    if (!path.isEmpty())
        m_currentView->insertImageFile(path);
}

void CMainFrame::OnPrintImage()
{
    if (!m_currentView)
        return;
    const QString folder = UserPrompt::current().existingFolder(QString(), QString());
    if (!folder.isEmpty())
        m_currentView->document().exportImageCutouts(folder);
}

void CMainFrame::OnImageContour()
{
    if (m_currentView)
        m_currentView->imageContour();
}

void CMainFrame::OnVectorEngine()
{
    if (m_currentView)
        m_currentView->vectorEngine();
}
