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
