#pragma once
// The main of the benchmarks that draw: the offscreen platform unless QT_QPA_PLATFORM
// names one, a Qt application (a QApplication by default: QCustomPlot's plots are
// widgets), then the benchmarks that the command line selects.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <functional>

// `instead`, when given and returning true, runs in place of the benchmarks; `after`
// runs once they are done.
template <class Application = QApplication>
int qt_benchmark_main(int argc, char** argv, const std::function<bool()>& instead = {},
                      const std::function<void()>& after = {})
{
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application app(argc, argv);
    if (instead && instead()) return 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after) after();
    return 0;
}
