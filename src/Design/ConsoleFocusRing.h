#pragma once

#include "Design/ConsoleColor.h"

#include <QPointer>
#include <QWidget>

// The console's one focus ring: a 2-point ring in the accent colour, one point clear of the
// control it surrounds, on whichever control has keyboard focus, the same on every kind of
// control (the kit's own, Qt's standard ones) and in both appearances. It sits outside the
// control, so it stands against the surface around the control, which it outcontrasts by at
// least 3:1 in both appearances, whatever the control's own fill (a blue button included).
// It shows while focus moves by the keyboard (Tab, Backtab, arrows within a group, a shortcut)
// and hides when the user clicks, as a browser's focus-visible rule does; it goes with its
// control when that is hidden or destroyed.
//
// One ring per window follows the focus: it is a child of the window drawn over its content,
// takes no clicks and is clipped to the scroll areas that hold the control.
class ConsoleFocusRing : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal ringWidth = 2.0;
    static constexpr qreal gap = 1.0;
    static constexpr qreal defaultRadius = 5.0;

    // Starts following the focus in every window of the application (once; later calls do
    // nothing). ConsoleLook::install() calls it.
    static void install();

    // The ring of `window`, when one was made for it.
    static ConsoleFocusRing* of(const QWidget* window);

    // The control the ring surrounds while it shows; null while it is hidden.
    QWidget* target() const { return isVisible() ? m_target.data() : nullptr; }
    // The control the ring goes with while the keyboard is in use, also while the control lies
    // out of view (and the ring with it); null once a click released it.
    QWidget* followed() const { return m_target.data(); }

    static ConsoleColor color();

    // The corner radius of `control`'s own shape, which the ring follows one gap further out.
    static void setControlRadius(QWidget& control, qreal radius);
    // Draws the ring just inside `control`'s edges: a control that fills its part of the window
    // (a page), around which a ring would fall outside the window or over its neighbours.
    static void setDrawnInside(QWidget& control);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class ConsoleFocusTracker;

    explicit ConsoleFocusRing(QWidget* window);
    void follow(QWidget* target);
    // Hides the ring until focus next arrives by the keyboard.
    void release();
    void place();

    QPointer<QWidget> m_target;
    // The part of the ring's rectangle inside the scroll areas that hold the target.
    QRegion m_clip;
};
