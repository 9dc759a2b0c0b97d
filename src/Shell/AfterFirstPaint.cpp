#include "Shell/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// Watches the window for its first paint; runs the work once, on the next turn of the event loop
// (the paint is flushed to the screen by then), and goes.
class FirstPaintWatcher : public QObject
{
public:
    FirstPaintWatcher(QWidget& window, std::function<void()> work,
                      std::chrono::milliseconds latest)
        : QObject(&window), m_work(std::move(work))
    {
        window.installEventFilter(this);
        QTimer::singleShot(latest, this, [this] { runOnce(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == parent())
            QTimer::singleShot(0, this, [this] { runOnce(); });
        return QObject::eventFilter(watched, event);
    }

private:
    void runOnce()
    {
        if (!m_work)
            return;
        parent()->removeEventFilter(this);
        std::exchange(m_work, nullptr)();
        deleteLater();
    }

    std::function<void()> m_work;
};

} // namespace

namespace AfterFirstPaint {

void run(QWidget& window, std::function<void()> work, std::chrono::milliseconds latest)
{
    new FirstPaintWatcher(window, std::move(work), latest);
}

} // namespace AfterFirstPaint
