#pragma once

#include "DerivativesModeler/LiveNativeModelerClient.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "DerivativesModeler/Views/DerivativesModelerWorkspaceView.h"
#include "Platform/HttpTransport.h"
#include "support/FakeResearchService.h"

#include <QAbstractButton>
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
