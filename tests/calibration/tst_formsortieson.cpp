// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fakes.h"
#include "FormSortieSon.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace ubrin;
using namespace ubrin::fakes;

namespace {

// Drives the output correction window against a fake tone and a corrections file in a temporary
// folder. init() prepares both for each test, which then builds the window on its own main widget
// and follows it through Form_Load() and the action under test. What the window says is compared
// with what the corrections store holds, so a message without its effect fails, and so does an
// effect without its message.
const OutputUse headset{.key = QStringLiteral("bluez_output.casque"),
                        .description = QStringLiteral("Casque B"),
                        .reportedDelayMs = 40.5};

} // namespace

class TestFormSortieSon : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls init() before each test function. The counter gives each its own file,
        // sorties-1.conf then sorties-2.conf, so a correction stored by one test cannot turn up in
        // the next.
        m_corrections = std::make_unique<OutputCorrections>(
            m_dir.filePath(QStringLiteral("sorties-%1.conf").arg(++m_run)));
        m_tone.output = headset;
    }

    /// The device, its report and its correction, each named for a screen reader; the main
    /// window disabled while the window is up, and Escape closes it.
    void showsTheDeviceAndItsCorrection()
    {
        QWidget main;
        // main is declared before window and so outlives it, as the window is given its address.
        FormSortieSon window(&main, m_tone, *m_corrections, plan());
        window.Form_Load();
        QVERIFY(!main.isEnabled());
        QVERIFY(window.deviceLabel()->text().contains(QStringLiteral("Casque B")));
        QCOMPARE(window.deviceLabel()->accessibleName(), window.deviceLabel()->text());
        const auto correction = window.findChild<QLabel *>(QStringLiteral("correction"));
        QCOMPARE(correction->text(), QStringLiteral("Correction en vigueur : aucune"));
        QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("forget"))->isEnabled());

        // The correction goes straight into the store, not through the window, so the label is
        // read again only after refresh().
        QVERIFY(m_corrections->store(
            headset.key, OutputCorrection{.correctionMs = 152.5, .spreadMs = 1.25, .beeps = 7}));
        window.refresh();
        QVERIFY2(correction->text().contains(QStringLiteral("152.5")),
                 qPrintable(correction->text()));
        QCOMPARE(correction->accessibleName(), correction->text());
        window.forget();
        QVERIFY(!m_corrections->find(headset.key));
        QVERIFY(window.resultLabel()->text().startsWith(QStringLiteral("Correction oubliée")));

        QSignalSpy unloaded(&window, &FormWindow::unloaded);
        window.show();
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(unloaded.count(), 1);
        // Escape has to announce unloaded exactly once. The test then calls Form_Unload() itself
        // before it expects the main window to be enabled again.
        window.Form_Unload();
        QVERIFY(main.isEnabled());
    }

    /// A refused calibration is said, keeps nothing and offers nothing to keep; the window
    /// stays responsive and cannot be closed while it runs.
    void refusalKeepsNothing()
    {
        QWidget main;
        CalibrationPlan withoutInput = plan();
        // Only this copy of the plan is changed: its input lookup finds no source, which is what
        // makes the calibration refuse.
        withoutInput.input = [] {
            // Slow enough that the window is seen busy.
            QThread::msleep(200);
            return std::optional<listening::SourceInfo>();
        };
        FormSortieSon window(&main, m_tone, *m_corrections, withoutInput);
        window.Form_Load();
        // The window must really be shown: a child of a hidden window is never visible, and the
        // check on the keep button below would pass for nothing.
        window.show();
        // The spy is in place before calibrate(), so the signal cannot be missed. calibrate() has
        // to return while the lookup still sleeps, or isCalibrating() would already be false on
        // the next check.
        QSignalSpy calibrated(&window, &FormSortieSon::calibrated);
        window.calibrate();
        QVERIFY(window.isCalibrating());
        QSignalSpy unloaded(&window, &FormWindow::unloaded);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(unloaded.count(), 0);
        QVERIFY(calibrated.wait(5000));
        QVERIFY(!window.isCalibrating());
        QVERIFY2(window.resultLabel()->text().startsWith(QStringLiteral("Aucune entrée son")),
                 qPrintable(window.resultLabel()->text()));
        QCOMPARE(window.resultLabel()->accessibleName(), window.resultLabel()->text());
        QVERIFY(!window.keepButton()->isVisible());
        QVERIFY(!m_corrections->find(headset.key));
        // m_tone is shared by the tests and init() does not empty playedNames, so this also relies
        // on no earlier test having played anything.
        QCOMPARE(m_tone.playedNames.size(), 0);
    }

private:
    CalibrationPlan plan() const { return CalibrationPlan{.tonePath = QStringLiteral("bip.wav")}; }

    QTemporaryDir m_dir;
    int m_run = 0;
    // m_clock stays above m_tone, whose initialiser uses it. Likewise m_dir is destroyed after
    // m_corrections, whose file lies in it.
    ManualClock m_clock;
    FakeTone m_tone{m_clock};
    std::unique_ptr<OutputCorrections> m_corrections;
};

QTEST_MAIN(TestFormSortieSon)
#include "tst_formsortieson.moc"
