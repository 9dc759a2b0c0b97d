#pragma once

#include "Design/ConsoleLook.h"
#include "PaintedFrames.h"
#include "ValuationBudget.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

// A transparent frame of the given size for a view to render into.
inline QImage blankFrame(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Counts the paint events of a widget and of everything inside it while it lives.
class PaintEventCount : public QObject
{
public:
    explicit PaintEventCount(QWidget& widget) : m_widget(&widget)
    {
        qApp->installEventFilter(this);
    }
    ~PaintEventCount() override { qApp->removeEventFilter(this); }

    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            m_count += widget == m_widget || m_widget->isAncestorOf(widget);
        }
        return false;
    }

private:
    QWidget* m_widget;
    int m_count = 0;
};

// Shows the widget and lets it be polished and laid out as before its first frame; false when
// that painted it already (exposing it would).
inline bool showUnpainted(QWidget& widget)
{
    const PaintEventCount painted(widget);
    widget.show();
    QCoreApplication::sendPostedEvents();
    return painted.count() == 0;
}

// The first paint of a widget made anew for every iteration by `make` (sized, then shown and laid
// out outside the timed region, and never painted before the measured paint), so that no
// iteration draws from what an earlier one kept: a plot layer, a picture, a stroked line.
template <typename Make> void paintFreshWidgetEveryIteration(benchmark::State& state, Make make)
{
    decltype(make()) widget;
    std::optional<PaintedFrames> frames;
    for (auto _ : state) {
        state.PauseTiming();
        widget.reset(); // the last iteration's, outside the timed region
        widget = make();
        if (!showUnpainted(*widget)) {
            state.SkipWithError("the widget was painted before the measured paint");
            break;
        }
        if (!frames)
            frames.emplace(widget->size(), PaintedFrames::Expect::painted);
        state.ResumeTiming();
        widget->render(&frames->current());
        if (!frames->endIteration(state))
            break;
    }
}

namespace WidgetBenchmarksDetail {

inline QtMessageHandler previousMessageHandler = nullptr;

// The offscreen platform says so at every top-level show; it tells nothing about the console, and
// benchmarks that show a fresh widget every iteration would print it hundreds of times.
inline void dropOffscreenShowNotes(QtMsgType type, const QMessageLogContext& context,
                                   const QString& message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
}

} // namespace WidgetBenchmarksDetail

// The main of a program that paints views: a GUI application in the console's look (offscreen
// unless a platform is named, so the benchmarks run without a display), then the benchmarks the
// command line selects, each against the budget of a frame.
inline int runWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    WidgetBenchmarksDetail::previousMessageHandler =
        qInstallMessageHandler(WidgetBenchmarksDetail::dropOffscreenShowNotes);
    QApplication app(argc, argv);
    ConsoleLook::install();
    return ValuationBudget::runBenchmarks(argc, argv, ValuationBudget::frame);
}
