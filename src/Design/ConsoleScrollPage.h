#pragma once

#include <QScrollArea>

// A screen's page: a scroll view of its content that the keyboard reads to its end.
// - Page Up and Page Down, Home and End (also with Ctrl) and the arrows scroll it, from the page
//   itself and from any control inside that does not use those keys: a button, a check box, a
//   text field for the page keys (it keeps Home, End and the arrows for its text). A picker, a
//   slider or a tab strip keeps its keys.
// - While no control inside it is a Tab stop (a page of figures and notes), the page itself is
//   one, and the focus ring is drawn just inside its edges; once it holds a control, Tab goes to
//   its controls (scrolling them into view) and the page is no stop.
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
    void keyPressEvent(QKeyEvent* event) override;

private:
    void settleStop();
};
