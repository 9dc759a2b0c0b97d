#include "Design/ConsoleScreenMemory.h"

#include "Design/ConsoleSegmentedTabStrip.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* keptProperty = "consoleScreenMemoryKeepsChoice";

// The kept strips of `screen` shown now and named `name`, outer strips first.
QList<ConsoleSegmentedTabStrip*> keptStrips(const QWidget& screen, const QString& name)
{
    QList<ConsoleSegmentedTabStrip*> kept;
    for (ConsoleSegmentedTabStrip* strip : screen.findChildren<ConsoleSegmentedTabStrip*>(name))
        if (strip->property(keptProperty).toBool() && strip->isVisibleTo(&screen))
            kept.append(strip);
    return kept;
}

} // namespace

void ConsoleScreenMemory::keepChoice(ConsoleSegmentedTabStrip& strip)
{
    strip.setProperty(keptProperty, true);
}

void ConsoleScreenMemory::remember(const QWidget& screen, const QWidget* lastControl)
{
    m_choices.clear();
    // findChildren walks depth first, so a strip comes before the strips its tabs show.
    for (ConsoleSegmentedTabStrip* strip : keptStrips(screen, QString())) {
        const QList<ConsoleSegmentedTabStrip*> namesakes = keptStrips(screen, strip->objectName());
        m_choices.append({strip->objectName(), int(namesakes.indexOf(strip)), strip->selection()});
    }
    m_control.reset();
    if (lastControl)
        m_control = ConsoleFocus::placeOf(*lastControl, screen);
}

void ConsoleScreenMemory::restoreTabs(QWidget& screen) const
{
    for (const Choice& choice : m_choices) {
        const QList<ConsoleSegmentedTabStrip*> strips = keptStrips(screen, choice.strip);
        if (choice.rank >= strips.size())
            continue;
        ConsoleSegmentedTabStrip* strip = strips.at(choice.rank);
        if (strip->selection() == choice.tab)
            continue;
        if (ConsoleSegmentedTabButton* tab = strip->buttonFor(choice.tab))
            tab->click(); // as the user chose it: the screen shows the tab's content
    }
}

QWidget* ConsoleScreenMemory::controlLeft(const QWidget& screen) const
{
    return m_control ? ConsoleFocus::controlAt(*m_control, screen) : nullptr;
}
