#pragma once

#include "DerivativesModeler/LiveNativeModelerClient.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "DerivativesModeler/Views/DerivativesModelerWorkspaceView.h"
#include "DerivativesModeler/Views/ModelerParameterField.h"
#include "Design/ConsoleTextLabel.h"
#include "Platform/HttpTransport.h"
#include "Platform/LocaleNumberEntry.h"
#include "support/FakeResearchService.h"
#include "support/LocaleEntryRows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

// The base of the screen test classes: the loopback research service that answers the modeler's
// requests, with no routes and no recorded requests at the start of every case.
class ModelerScreenTestCase : public QObject
{
    Q_OBJECT

protected:
    FakeResearchService m_service;

private slots:
    void initTestCase()
    {
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
        QVERIFY(m_service.start());
    }

    void init()
    {
        m_service.clearRoutes();
        m_service.clearRequests();
    }
};

// A modeler screen on a view model whose client talks to the loopback research service, shown
// offscreen at a desktop size so that clicks land inside the widgets.
struct ModelerScreenHarness
{
    explicit ModelerScreenHarness(FakeResearchService& service)
        : viewModel(std::make_shared<LiveNativeModelerClient>(transport, service.baseUrl()),
                    [] { return AuthHeaders(); })
    {
    }

    // The screen is built on demand, so a test can set the view model up first.
    DerivativesModelerWorkspaceView& screen()
    {
        if (!m_screen) {
            m_screen = std::make_unique<DerivativesModelerWorkspaceView>(viewModel);
            m_screen->resize(1280, 900);
            m_screen->show();
        }
        return *m_screen;
    }

    void rebuildScreen() { m_screen.reset(); }

    template <typename T = QWidget> T* find(const QString& objectName)
    {
        return screen().findChild<T*>(objectName);
    }

    HttpTransport transport;
    NativeModelerViewModel viewModel;

private:
    std::unique_ptr<DerivativesModelerWorkspaceView> m_screen;
};

// Reads one stored number back from a scenario; each case of a table of typed entries names
// the one its field writes.
using ScenarioReading = std::function<double(const ModelerInputs&)>;
Q_DECLARE_METATYPE(ScenarioReading)

namespace ModelerScreenInput {

// The columns of a table of typed entries: the field's name, the text typed into it, how to
// read the stored number back, that number, and the text the field shows afterwards.
inline void addTypedEntryColumns()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<ScenarioReading>("read");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
}

// Replaces a field's text the way a user does, then commits it with Return.
inline void type(QLineEdit& field, const QString& text)
{
    field.setFocus();
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, text);
    QTest::keyClick(&field, Qt::Key_Return);
}

// Types the current row of the shared locale table into the number field `name` (of a screen
// the harness shows) and ends the entry as the row says, a click landing on the field
// `elsewhere`; then checks the number `stored` reads, the text shown and the refusal, said in
// full beneath the field.
inline void typeLocaleRow(ModelerScreenHarness& harness, LocaleEntryRows::Kind kind,
                          const QString& name, const QString& elsewhere,
                          const std::function<double()>& stored)
{
    const auto [locale, typed, read, shown, example, ending] = LocaleEntryRows::currentRow();
    const LocaleEntryRows::DefaultLocale userLocale(locale);
    harness.rebuildScreen(); // its fields show their values in the row's locale
    const double opening = stored();
    auto* input = harness.find<QLineEdit>(name);
    QVERIFY2(input, qPrintable(name));
    QVERIFY(QTest::qWaitForWindowExposed(&harness.screen()));
    QApplication::setActiveWindow(&harness.screen());
    // The value opens in the locale's notation too.
    QCOMPARE(input->text(), LocaleNumberEntry::text(opening, 3));

    LocaleEntryRows::enterKeys(input, typed, ending, harness.find<QLineEdit>(elsewhere));

    auto* field = qobject_cast<ModelerParameterField*>(input->parentWidget());
    QCOMPARE(stored(), read.value_or(opening));
    QCOMPARE(input->text(), read ? shown : LocaleNumberEntry::text(opening, 3));
    QCOMPARE(field->refusal(), read ? QString() : LocaleEntryRows::keptValueRefusal(kind, example));
    auto* reason = harness.find<ConsoleTextLabel>(name + QStringLiteral("Message"));
    QVERIFY(reason);
    QCOMPARE(reason->isVisible() ? reason->text() : QString(), field->refusal());
    QVERIFY(!reason->isTruncated());
}

inline void click(QAbstractButton& button)
{
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, button.rect().center());
}

// Lets a screen catch up with what it rebuilds once control is back in the event loop.
inline void settle()
{
    QCoreApplication::processEvents();
}

// Steps a closed pop-up picker to an item with the arrow keys, which is a user's choice.
inline void pick(QComboBox& picker, int index)
{
    while (picker.currentIndex() < index)
        QTest::keyClick(&picker, Qt::Key_Down);
    while (picker.currentIndex() > index)
        QTest::keyClick(&picker, Qt::Key_Up);
}

} // namespace ModelerScreenInput
