#pragma once
#include <QCoreApplication>

#include <memory>

// The Qt application that drawing and the live window need: QCustomPlot's plots are
// widgets, so even a figure drawn offscreen needs a QApplication, not a QGuiApplication.
// `argc` and `argv` must outlive the application.
std::unique_ptr<QCoreApplication> make_widget_application(int& argc, char** argv);
