#include "Design/ConsoleSettledChoice.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QComboBox>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <utility>

namespace {

// Keys with which a closed combo box moves to another item.
bool movesTheChoice(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    case Qt::Key_Space:
        return false; // opens the popup
    default:
        // Typing an item's first letters moves to it.
        return !key.text().isEmpty() && key.text().at(0).isPrint();
    }
}

bool choosesNow(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Space || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Stands between a closed combo box and the navigation that would activate its items one by one.
class ComboNavigationSettler : public QObject
{
public:
    explicit ComboNavigationSettler(QComboBox& picker)
        : QObject(&picker), m_picker(picker), m_choice(new ConsoleSettledChoice(this))
    {
        picker.installEventFilter(this);
        connect(m_choice, &ConsoleSettledChoice::settled, this, [this](const QVariant& choice) {
            const int index = choice.toInt();
            if (index < 0 || index >= m_picker.count())
                return;
            // As the combo box reports a choice made in its popup: the same two signals.
            emit m_picker.activated(index);
            emit m_picker.textActivated(m_picker.itemText(index));
        });
        // A choice made in the popup, or by the program's user of the picker, goes at once.
        connect(&picker, &QComboBox::activated, m_choice, &ConsoleSettledChoice::drop);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_picker)
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (popupIsOpen())
                break;
            if (choosesNow(*key)) {
                m_choice->settleNow();
                break;
            }
            if (movesTheChoice(*key))
                return moveQuietly(*event);
            break;
        }
        case QEvent::Wheel:
            if (!popupIsOpen())
                return moveQuietly(*event);
            break;
        case QEvent::FocusOut:
            // At the event loop's next turn: a picker that loses the keyboard as its screen goes
            // takes its resting choice with it, unsent.
            QMetaObject::invokeMethod(m_choice, &ConsoleSettledChoice::settleNow,
                                      Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool popupIsOpen() const { return m_picker.view() && m_picker.view()->isVisible(); }

    // Lets the combo box handle `event` with its signals held back, and keeps the item it moved
    // to resting.
    bool moveQuietly(QEvent& event)
    {
        const int before = m_picker.currentIndex();
        {
            const QSignalBlocker blocker(&m_picker);
            static_cast<QObject&>(m_picker).event(&event);
        }
        if (m_picker.currentIndex() != before)
            m_choice->moveTo(m_picker.currentIndex());
        return event.isAccepted();
    }

    QComboBox& m_picker;
    ConsoleSettledChoice* m_choice;
};

// Keys with which a slider moves its value.
bool movesTheSlider(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// Holds a slider down, as a drag does, while its navigation keys and wheel walk it.
class SliderNavigationSettler : public QObject
{
public:
    explicit SliderNavigationSettler(QAbstractSlider& slider)
        : QObject(&slider), m_slider(slider), m_choice(new ConsoleSettledChoice(this))
    {
        slider.installEventFilter(this);
        connect(m_choice, &ConsoleSettledChoice::settled, this, [this] {
            if (!std::exchange(m_holding, false))
                return;
            m_slider.setSliderDown(false);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_slider)
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress:
            if (movesTheSlider(*static_cast<QKeyEvent*>(event)))
                hold();
            break;
        case QEvent::Wheel:
            hold();
            break;
        case QEvent::MouseButtonPress:
            // The mouse takes over: the walk so far is the user's choice, sent before the press.
            m_choice->settleNow();
            break;
        case QEvent::FocusOut:
            // At the event loop's next turn, as a picker's: a slider that loses the keyboard as
            // its screen goes takes its resting value with it, unsent.
            QMetaObject::invokeMethod(m_choice, &ConsoleSettledChoice::settleNow,
                                      Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void hold()
    {
        // A drag in progress is the mouse's: it ends with the button.
        if (m_slider.isSliderDown() && !m_holding)
            return;
        if (!m_holding) {
            m_holding = true;
            m_slider.setSliderDown(true);
        }
        m_choice->moveTo(QVariant());
    }

    QAbstractSlider& m_slider;
    ConsoleSettledChoice* m_choice;
    bool m_holding = false;
};

} // namespace

ConsoleSettledChoice::ConsoleSettledChoice(QObject* parent) : QObject(parent)
{
    m_rest.setSingleShot(true);
    m_rest.setInterval(restMilliseconds);
    connect(&m_rest, &QTimer::timeout, this, &ConsoleSettledChoice::settleNow);
}

void ConsoleSettledChoice::moveTo(const QVariant& choice)
{
    m_resting = choice;
    m_rest.start();
}

void ConsoleSettledChoice::settleNow()
{
    m_rest.stop();
    if (!m_resting)
        return;
    const QVariant choice = *std::exchange(m_resting, std::nullopt);
    emit settled(choice);
}

void ConsoleSettledChoice::drop()
{
    m_rest.stop();
    m_resting.reset();
}

void ConsoleSettledChoice::settleNavigationOf(QComboBox& picker)
{
    new ComboNavigationSettler(picker);
}

void ConsoleSettledChoice::settleNavigationOf(QAbstractSlider& slider)
{
    new SliderNavigationSettler(slider);
}
