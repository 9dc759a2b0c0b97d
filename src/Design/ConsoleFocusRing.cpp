#include "Design/ConsoleFocusRing.h"

#include "Design/ConsoleFocus.h"
#include "Design/ConsoleTheme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const auto ringObjectName = QStringLiteral("consoleFocusRing");
const auto trackerObjectName = QStringLiteral("consoleFocusTracker");
constexpr const char* radiusProperty = "consoleFocusRadius";
constexpr const char* insideProperty = "consoleFocusRingInside";

bool isTabReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

// Whether focus that arrives for `reason` came from the keyboard; none when the reason says
// nothing about it (a program moving focus, the window coming back), so the ring keeps
// whatever it showed.
std::optional<bool> fromKeyboard(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::MouseFocusReason:
        return false;
    default:
        return std::nullopt;
    }
}

} // namespace

// Watches every widget's focus and geometry on behalf of the rings.
class ConsoleFocusTracker : public QObject
{
public:
    explicit ConsoleFocusTracker(QObject* application) : QObject(application)
    {
        setObjectName(trackerObjectName);
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched->isWidgetType())
                focusArrived(static_cast<QWidget*>(watched),
                             static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut:
            // Qt hands the focus of a control that is hidden (its page swapped by a click on a
            // tab) or disabled (a run button clicked, while its request runs) to the next one
            // with the Tab reason: that says nothing of the keyboard.
            if (watched->isWidgetType()) {
                const auto* left = static_cast<QWidget*>(watched);
                m_leftTakenControl = isTabReason(static_cast<QFocusEvent*>(event)->reason()) &&
                                     (!left->isVisible() || !left->isEnabled());
            }
            break;
        case QEvent::KeyPress: {
            // Widgets join the tab order when they are made: a page built after the banners
            // over it would come after them. The order is mended before Tab moves along it.
            const auto* press = static_cast<QKeyEvent*>(event);
            const int key = press->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && watched->isWidgetType())
                ConsoleFocus::settleTabOrder(*static_cast<QWidget*>(watched)->window());
            // A key pressed on a clicked control (Space on a button clicked a moment ago) puts the
            // keyboard in use there, as a browser's focus-visible rule does: the ring shows, and
            // its page keeps the control in view.
            if (!m_keyboard && watched == QApplication::focusWidget() && isTypedKey(*press))
                keyboardTakesOver(static_cast<QWidget*>(watched));
            break;
        }
        case QEvent::Shortcut:
            // A shortcut that moves the keyboard (a destination's Ctrl+digit) moves it as Tab
            // does, though the control it lands on is given the focus by the program.
            m_keyboard = true;
            break;
        case QEvent::MouseButtonPress:
            // A click ends keyboard navigation, also where it moves no focus (a plain button).
            m_keyboard = false;
            if (m_ring)
                m_ring->release();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (m_ring && m_ring->m_target && watched->isWidgetType() && watched != m_ring &&
                (watched == m_ring->m_target ||
                 static_cast<QWidget*>(watched)->isAncestorOf(m_ring->m_target)))
                m_ring->place();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void focusArrived(QWidget* widget, Qt::FocusReason reason)
    {
        if (qobject_cast<ConsoleFocusRing*>(widget))
            return;
        const bool afterTakenControl = m_leftTakenControl && isTabReason(reason);
        m_leftTakenControl = false;
        if (const std::optional<bool> keyboard = fromKeyboard(reason);
            keyboard && !afterTakenControl)
            m_keyboard = *keyboard;
        if (m_ring && m_ring->window() != widget->window())
            m_ring->release();
        showRingOn(widget);
    }

    void keyboardTakesOver(QWidget* widget)
    {
        m_keyboard = true;
        showRingOn(widget);
    }

    // A key of the control's own, not a modifier alone nor a shortcut's chord.
    static bool isTypedKey(const QKeyEvent& press)
    {
        const int key = press.key();
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
            key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_unknown)
            return false;
        return !(press.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

    void showRingOn(QWidget* widget)
    {
        // A window that holds the focus itself shows no ring (its focus is parked there).
        if (!m_keyboard || widget->isWindow()) {
            if (m_ring)
                m_ring->release();
            return;
        }
        ConsoleFocusRing* ring = ConsoleFocusRing::of(widget->window());
        if (ring == nullptr)
            ring = new ConsoleFocusRing(widget->window());
        m_ring = ring;
        ring->follow(widget);
    }

    bool m_keyboard = false;
    // The focus just left a control that was hidden or disabled.
    bool m_leftTakenControl = false;
    // The ring of the window that had the focus last.
    QPointer<ConsoleFocusRing> m_ring;
};

void ConsoleFocusRing::install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr &&
        application->findChild<QObject*>(trackerObjectName, Qt::FindDirectChildrenOnly) == nullptr)
        new ConsoleFocusTracker(application);
}

ConsoleFocusRing* ConsoleFocusRing::of(const QWidget* window)
{
    return window ? window->findChild<ConsoleFocusRing*>(ringObjectName, Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ConsoleFocusRing::setControlRadius(QWidget& control, qreal radius)
{
    control.setProperty(radiusProperty, radius);
}

void ConsoleFocusRing::setDrawnInside(QWidget& control)
{
    control.setProperty(insideProperty, true);
}

ConsoleColor ConsoleFocusRing::color()
{
    return ConsoleTheme::electricBlue();
}

ConsoleFocusRing::ConsoleFocusRing(QWidget* window) : QWidget(window)
{
    setObjectName(ringObjectName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void ConsoleFocusRing::follow(QWidget* target)
{
    if (m_target != target) {
        if (m_target)
            disconnect(m_target, &QObject::destroyed, this, &ConsoleFocusRing::release);
        // A control destroyed with its screen sends no hide: the ring goes with it rather than
        // stay painted over whatever takes the control's place.
        connect(target, &QObject::destroyed, this, &ConsoleFocusRing::release);
    }
    m_target = target;
    place();
}

void ConsoleFocusRing::release()
{
    // Forgetting the control, not only hiding, keeps a later move or resize of it from
    // showing the ring again around a control that no longer has the focus.
    if (m_target)
        disconnect(m_target, &QObject::destroyed, this, &ConsoleFocusRing::release);
    m_target = nullptr;
    hide();
}

void ConsoleFocusRing::place()
{
    QWidget* target = m_target;
    if (target == nullptr || !target->isVisible() || target->window() != window()) {
        hide();
        return;
    }
    const qreal outset = target->property(insideProperty).toBool() ? 0.0 : gap + ringWidth;
    const QRect around = QRect(target->mapTo(window(), QPoint()), target->size())
                             .adjusted(-int(outset), -int(outset), int(outset), int(outset));
    // Inside a scroll area the ring is cut where the area cuts its content.
    QRegion visible(window()->rect());
    for (QWidget* ancestor = target->parentWidget(); ancestor && ancestor != window();
         ancestor = ancestor->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(ancestor->parentWidget());
        if (area && area->viewport() == ancestor)
            visible &= QRect(ancestor->mapTo(window(), QPoint()), ancestor->size());
    }
    const QRegion shown = visible & around;
    if (shown.isEmpty()) {
        hide();
        return;
    }
    setGeometry(around);
    m_clip = shown.translated(-around.topLeft());
    raise();
    show();
    update();
}

void ConsoleFocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setClipRegion(m_clip);
    painter.setRenderHint(QPainter::Antialiasing);
    bool hasRadius = false;
    const qreal controlRadius =
        m_target ? m_target->property(radiusProperty).toReal(&hasRadius) : 0.0;
    const qreal radius = (hasRadius ? controlRadius : defaultRadius) + gap + ringWidth / 2.0;
    const QRectF ring = QRectF(rect()).adjusted(ringWidth / 2.0, ringWidth / 2.0, -ringWidth / 2.0,
                                                -ringWidth / 2.0);
    painter.setPen(QPen(color().resolved(), ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, radius, radius);
}
