#pragma once

#include <QScrollArea>

// A screen's page: a scroll view of its content that the keyboard reads to its end.
// - Page Up and Page Down, Home and End (also with Ctrl) and the arrows scroll it, from the page
//   itself and from any control inside that leaves those keys unused. A button or a check box
//   leaves it the page keys, Home and End (its arrows move the keyboard on, as Tab does); a text
//   field and a tab strip leave it the page keys (Home, End and the arrows are theirs); a picker
//   or a slider keeps all of them.
// - While no control inside it is a Tab stop (a page of figures and notes), the page itself is
//   one, and the focus ring is drawn just inside its edges; once it holds a control, Tab goes to
//   its controls (scrolling them into view) and the page is no stop.
// - The control inside it that the keyboard is on, with its ring showing, is kept wholly in view
//   above its screen's banners: when the keyboard lands on it, whatever moved it there (Tab,
//   Shift+Tab, a control handed the keyboard after a row went, a refusal), and when the page's
//   content moves it (a row added above it, or under it by its own press) while it was in view.
//   A control the user scrolled out of view, or clicked, is left where it is until a key is
//   pressed on it.
class ConsoleScrollPage : public QScrollArea
{
    Q_OBJECT

public:
    explicit ConsoleScrollPage(QWidget* parent = nullptr);

    // Makes every page within `window` a Tab stop exactly while no control inside it is one. The
    // focus chain is settled with it before each Tab.
    static void settleStops(QWidget& window);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void settleStop();
    // The control with the keyboard within this page while the keyboard is in use (its ring goes
    // with it); null otherwise.
    QWidget* keyboardControl() const;
    // Once the change at hand is laid out, scrolls `control` wholly into view if it still has
    // the keyboard.
    void keepInViewLater(QWidget& control);
    // Notes whether the control with the keyboard lies in view, as the page scrolls and the
    // keyboard lands: a layout that then moves it out is followed.
    void noteKeyboardControlInView();

    bool m_keyboardControlInView = false;
};
