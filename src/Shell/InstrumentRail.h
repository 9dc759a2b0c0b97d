#pragma once

#include "Architecture/DestinationPresentation.h"

#include "Design/SurfaceFill.h"
#include <QList>

class AccountStatusPlate;
class AramidWeaveBackdrop;
class ConsoleWorkspace;
class RailItemButton;

// The fixed-width rail on the left of the window: the brand header, the destinations the console
// shows in their captioned groups (scrolling when the window is short), and the account plate. It
// keeps no state: it shows the root's active destination, the library's count and the session.
//
// To the keyboard the rail is one stop, so that Tab reaches the screen soon: Tab lands on the
// active destination's item, Up and Down (Home, End) choose the neighbouring destination as a
// click would, and the next Tab leaves the rail. The account plate is for the pointer: the
// Account item and its shortcut serve the keyboard.
class InstrumentRail : public SurfaceFill
{
    Q_OBJECT

public:
    static constexpr int railWidth = 258;

    explicit InstrumentRail(ConsoleWorkspace& workspace, QWidget* parent = nullptr);

    RailItemButton* item(ConsoleDestination destination) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSections();
    QWidget* buildSection(const QString& caption, const QList<DestinationPresentation>& places);
    void showActiveDestination();
    void showLibraryCount();
    void showSession();
    void chooseByKey(qsizetype index);

    ConsoleWorkspace& m_workspace;
    AramidWeaveBackdrop* m_backdrop;
    QList<RailItemButton*> m_items;
    AccountStatusPlate* m_accountPlate = nullptr;
};
