#pragma once

#include "Design/SurfaceFill.h"

#include <QList>
#include <QPointer>

class ConsoleBannerBar;
class ConsoleRule;
class QScrollArea;
class QVBoxLayout;

// Where a screen shows its banners: a tray that floats over the bottom edge of the screen's
// content, as wide as the screen, each shown banner under a hairline. The content is not laid
// out around it, so nothing moves when a banner comes, grows (its details opened) or goes: not
// the control the user just clicked, nor the one the pointer rests on (unless it has the
// keyboard and the banner would cover it: then the page scrolls it up, below). It covers only the
// bottom of the content's view, which the window's edge cuts anyway (and a scroll page gets as
// much room at its end, so nothing stays out of reach under it), and never the control bar
// above (`ceiling`) nor a bar the screen stands on (`floor`, such as a composer). While no
// banner is shown it is hidden and every click reaches the content.
//
// Whatever has the keyboard stays in view above the tray, with the line beside it that says why
// its entry was refused: the page scrolls it up when a banner comes or grows over it, when the
// screen shrinks beneath it, when a refusal is shown beside it or the user types into it under
// the tray, and when the keyboard moves to it beneath the tray (Tab from a banner's button back
// into the page, or to the end of a page scrolled to its top). A ring around a control the tray
// hides would read as a focus stop with nothing in it, and a number typed there would go unseen,
// refusal and all. A control the user scrolled out of the page's view is left there.
//
// The owner of a banner keeps setting its text and showing and hiding it; the tray follows.
class ConsoleBannerArea : public SurfaceFill
{
    Q_OBJECT

public:
    // `ceiling`, when given, is a child of `screen` that the tray never covers, however tall
    // its banners grow: the control bar or the hairline under it.
    explicit ConsoleBannerArea(QWidget* screen, QWidget* ceiling = nullptr);
    ~ConsoleBannerArea() override;

    // The tray stands on `floor`, a descendant of the screen, while that is shown, and on the
    // screen's bottom edge otherwise; null for the bottom edge always.
    void setFloor(QWidget* floor);

    // Stacks `banner` below the banners added before it and takes it as a child.
    void addBanner(ConsoleBannerBar* banner);

    // The banner tray within `screen`, or null when it has none.
    static ConsoleBannerArea* of(const QWidget* screen);

    // Scrolls the pages that hold `control` until it is in view, with its refusal line, above the
    // tray; nothing for a control elsewhere than on the tray's screen, or one without the keyboard.
    // Where the room above the tray cannot hold both, the control's top edge stays in view.
    void keepInView(QWidget* control);
    // Once the layouts have followed the change at hand, scrolls `control`, with its refusal line,
    // up from under the tray of the screen that holds it, while part of it lies in its page's
    // view; nothing where no tray is.
    static void keepAboveTrayLater(QWidget& control);
    // Once the layouts have followed the change at hand, scrolls the pages around `control` until
    // it is in view with its caption and refusal line, above the tray of its screen where there
    // is one. For a control the program gives the keyboard to, which no Tab scrolled to.
    static void keepInViewLater(QWidget& control);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry
    {
        ConsoleBannerBar* banner;
        ConsoleRule* rule;
    };

    void forget(QObject* banner);
    // Follows the banners: the hairlines of the shown ones, the height they need at the screen's
    // width, and the place on the floor, over every other child of the screen.
    void place();
    // Each scroll page of the screen gets as much room at its end as the tray covers of it, so
    // what lies under the tray can still be scrolled into view; nothing above it moves.
    void reserveScrollRoom(int trayTop);
    static void setScrollRoom(QWidget* page, int room);
    // The room a page keeps while it is scrolled into it is given back as it scrolls up.
    void followScrolling(QScrollArea& area);
    // The tray rose, or the screen's bottom edge came up, from `previousTop`: the control with the
    // keyboard, if it was in view below that line's new place, is scrolled up above it.
    void keepFocusInView(int previousTop);
    // Scrolls the page of `control` (with the keyboard) the least that brings it and its refusal
    // line up above the tray, never so far that its top leaves the view.
    void liftAboveTray(QWidget* control);
    // Whether part of `control` lies in its page's view, under the tray or above it.
    bool liesInView(const QWidget& control) const;

    QPointer<QWidget> m_ceiling;
    QPointer<QWidget> m_floor;
    QVBoxLayout* m_column;
    QList<Entry> m_entries;
    // The top of the tray when it was last placed, or the bottom edge it stands on while hidden:
    // what lies below it is out of view.
    int m_top = 0;
};
