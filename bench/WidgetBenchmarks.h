#pragma once

#include "Design/ConsoleLook.h"
#include "ValuationBudget.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

// A transparent frame of the given size for a view to render into.
inline QImage blankFrame(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The main of a program that paints views: a GUI application in the console's look (offscreen
// unless a platform is named, so the benchmarks run without a display), then the benchmarks the
// command line selects, each against the budget of a frame.
inline int runWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ConsoleLook::install();
    return ValuationBudget::runBenchmarks(argc, argv, ValuationBudget::frame);
}
