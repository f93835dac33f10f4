#pragma once

// What the program holds before the cut dialog opens, for benchmarks that
// measure the dialog's memory above it: the editor's window, with the widgets
// an editor shows, painted once, and the program's network client. What
// widgets, fonts, styles, their code and secure connections cost once in a
// process is not the dialog's.

#include "services/networkmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

struct EditorWindow
{
    std::unique_ptr<QWidget> window;
    std::shared_ptr<NetworkManager> network;

    EditorWindow()
        : window(std::make_unique<QWidget>())
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(new QLabel(QStringLiteral("Length: 1234.5 mm"), window.get()));
        auto *box = new QComboBox(window.get());
        box->addItems({ QStringLiteral("Model"), QStringLiteral("Other model") });
        layout->addWidget(box);
        layout->addWidget(new QDoubleSpinBox(window.get()));
        layout->addWidget(new QCheckBox(QStringLiteral("Option"), window.get()));
        auto *group = new QGroupBox(QStringLiteral("Group"), window.get());
        group->setCheckable(true);
        layout->addWidget(group);
        layout->addWidget(new QPushButton(QStringLiteral("Plot"), window.get()));
        window->resize(1200, 700);
        window->show();
        QCoreApplication::processEvents();
        window->grab();
        network = std::make_shared<NetworkManager>(window.get());
    }
};
