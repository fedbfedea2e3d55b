/*
 * Builds a QApplication and hands it over as its QCoreApplication base.
 */
#include "live/WidgetApplication.h"

#include <QApplication>

std::unique_ptr<QCoreApplication> make_widget_application(int& argc, char** argv)
{
    return std::make_unique<QApplication>(argc, argv);
}
