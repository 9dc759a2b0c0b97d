#pragma once

#include <QObject>
#include <QTimer>
#include <QVariant>

#include <optional>

class QAbstractSlider;
class QComboBox;

// The choice of a picker whose every choice is sent as a request (the forecast's mode, the
// position's pricing engine): the navigation keys move it, and it goes once the user rests on it.
// Arrowing from the first choice to the last passes every choice between; sent at once, each would
// be a request, and the failure of one the user passed would replace what the screen says.
//
// It goes when the user has pressed no navigation key for a short rest, or leaves the picker
// first, whichever comes first. A rest alone would keep a choice unsent while the user reads the
// screen with the keyboard still on the picker; leaving alone would never send it then. Space,
// Return and a click are the user's choice and go at once, in place of one still resting.
class ConsoleSettledChoice : public QObject
{
    Q_OBJECT

public:
    // The rest after the last navigation key: longer than the pause between repeated key presses
    // of a user walking the choices, short enough to read as a response to the last one.
    static constexpr int restMilliseconds = 450;

    explicit ConsoleSettledChoice(QObject* parent = nullptr);

    // The user moved to `choice` with a navigation key: it goes after the rest, unless another
    // comes first.
    void moveTo(const QVariant& choice);
    // The choice moved to goes now, if one rests.
    void settleNow();
    // A choice the user made otherwise went at once: the one resting is dropped.
    void drop();
    bool isResting() const { return m_resting.has_value(); }

    // Makes the closed `picker`'s navigation keys (arrows, Home, End, the page keys, typing an
    // item's first letters) and its wheel move the choice without sending it: its `activated`
    // comes once the user rests on the choice. Its popup and Space, Return and a click stay as
    // they are: an item chosen there is activated at once.
    static void settleNavigationOf(QComboBox& picker);
    // Makes the `slider`'s navigation keys and its wheel move it as a drag does: the slider is
    // held down while the user walks it, and released once they rest on a value, so whatever
    // sends its value on release (sliderReleased) sends it once. A drag and a click on the track
    // stay as they are.
    static void settleNavigationOf(QAbstractSlider& slider);

signals:
    void settled(const QVariant& choice);

private:
    QTimer m_rest;
    std::optional<QVariant> m_resting;
};
