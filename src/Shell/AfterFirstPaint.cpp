#include "Shell/AfterFirstPaint.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// Watches the window for its first paint; runs the work once the event loop next has nothing to
// do (the paint is flushed to the screen by then, and so is every event queued behind it), and
// goes.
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
        if (event->type() == QEvent::Paint && watched == parent() && !m_painted) {
            m_painted = true;
            if (auto* loop = QAbstractEventDispatcher::instance())
                connect(loop, &QAbstractEventDispatcher::aboutToBlock, this,
                        &FirstPaintWatcher::runOnce);
            // A loop kept busy (or stepped by hand, as tests do) is never idle.
            QTimer::singleShot(std::chrono::seconds(1), this, [this] { runOnce(); });
        }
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
    bool m_painted = false;
};

} // namespace

namespace AfterFirstPaint {

void run(QWidget& window, std::function<void()> work, std::chrono::milliseconds latest)
{
    new FirstPaintWatcher(window, std::move(work), latest);
}

} // namespace AfterFirstPaint
