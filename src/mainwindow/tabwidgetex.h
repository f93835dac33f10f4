#pragma once

#include <QTabWidget>
#include <QWidget>

// The main window's document tabs: one canvas per design, then the fixed
// "new file" tab.
class CTabWidgetEx : public QTabWidget
{
    Q_OBJECT

public:
    using QTabWidget::QTabWidget;
};

// The empty widget of the last tab; selecting that tab starts a new design.
class CNewFileView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};
