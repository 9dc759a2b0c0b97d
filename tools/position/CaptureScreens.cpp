// Renders the position laboratory's screen offscreen for a look at every tab and sheet, with
// every preset, in the light and the dark appearance, at a given stage size. Usage:
//   QT_QPA_PLATFORM=offscreen capture-position-screens <folder> [width height]
#include "Design/ConsoleAppearance.h"
#include "Design/ConsoleLook.h"
#include "Platform/HttpTransport.h"
#include "PositionAttribution/HTTPPositionAttributionClient.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "PositionAttribution/Views/PositionAttributionWorkspaceView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScrollArea>
#include <QTimer>
#include <iostream>

namespace {

// Layout and paint work is posted as events, and handling one can post more, so one pass may not
// be enough. Five passes bound the wait; a timer or reply that is not yet due is not waited for.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ConsoleLook::install();
    if (argc < 2) {
        std::cerr << "usage: capture-position-screens <folder> [width height]\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The size is taken only when both numbers are given: "out 900" makes argc 3, so the stage
    // stays 760 by 626.
    const QSize size = argc >= 4 ? QSize(atoi(argv[2]), atoi(argv[3])) : QSize(760, 626);
    qputenv("YARVO_CONSOLE_API_BASE_URL", "https://offline.invalid"); // refused: offline replay

    HttpTransport transport;
    PositionWorkspaceViewModel viewModel(HTTPPositionAttributionClient::factory(transport));
    for (const ConsoleAppearance appearance : {ConsoleAppearance::light, ConsoleAppearance::dark}) {
        // Set before any screen of this appearance is built, so each one starts out with the right
        // colours.
        QApplication::setPalette(ConsoleLook::palette(appearance));
        const QString theme = appearance == ConsoleAppearance::dark ? QStringLiteral("dark")
                                                                    : QStringLiteral("light");
        for (const PresetExhibit& preset : viewModel.presets()) {
            // One view model serves both appearances and every preset, while the screen is built
            // anew after each selection.
            viewModel.selectPreset(preset.presetId);
            PositionAttributionWorkspaceView screen(viewModel);
            screen.resize(size);
            screen.show();
            settle();
            for (const auto tab : PositionAttributionWorkspaceView::allTabs()) {
                const QString title = PositionAttributionWorkspaceView::tabTitle(tab);
                // The button is found by its object name, which has to equal the tab title; its
                // visible text plays no part.
                if (auto* button = screen.findChild<QAbstractButton*>(title))
                    button->click();
                settle();
                // The tab's enum value ends the name, as in "dark-<preset id>-2", so reordering
                // the enum renames the images.
                const QString name = QStringLiteral("%1-%2-%3")
                                         .arg(theme, preset.presetId, QString::number(int(tab)));
                screen.grab().save(folder.filePath(name + QStringLiteral(".png")));
                auto* scroll = screen.findChild<QScrollArea*>(QStringLiteral("positionScrollArea"));
                // Grabbing the scrolled widget instead of the screen also captures content that
                // lies outside the viewport.
                scroll->widget()->grab().save(folder.filePath(name + QStringLiteral("-full.png")));
            }
            // Sheets are captured with the first preset only, once per appearance.
            if (preset.presetId == viewModel.presets().first().presetId) {
                for (int sheet = 0; sheet < 3; ++sheet) {
                    if (sheet == 0)
                        screen.openAddLegSheet();
                    else if (sheet == 1)
                        screen.openAddCheckpointSheet();
                    else
                        screen.openEndpointSheet();
                    settle();
                    // This finds every dialog still parented under the screen, hidden ones
                    // included, so the printed count can exceed the sheets in view.
                    const auto dialogs = screen.findChildren<QDialog*>();
                    std::cerr << "sheets open: " << dialogs.size() << "\n";
                    for (QDialog* dialog : dialogs) {
                        dialog->grab().save(folder.filePath(
                            QStringLiteral("%1-sheet-%2.png").arg(theme, dialog->objectName())));
                        // Closed before the next pass, so sheets do not stack up.
                        dialog->reject();
                    }
                    settle();
                }
            }
        }
    }
    return 0;
}
