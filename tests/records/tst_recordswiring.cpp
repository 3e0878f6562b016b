// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fakes.h"
#include "KeyTyping.h"
#include "MessageBox.h"
#include "ReactionController.h"
#include "RecordEntry.h"
#include "Scrambler.h"
#include "SilentParts.h"
#include "WaitRangeOptions.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace ubrin;
using namespace ubrin::testing;
using namespace ubrin::fakes;
using namespace std::chrono_literals;

// Plays one reaction test through the controller and the record entry, with a hand-moved clock and
// a silent tone in place of the real ones. The measured time passes from the controller to the
// name dialog, from there to an encrypted file, and back into a second RecordEntry that shares
// only the file with the first. init builds the parts in the order they depend on each other, and
// cleanup takes them down from the controller backwards.
class TestRecordsWiring : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void aTimeBelowTheFifthIsStoredAndReadBackByTheNextRun();

private:
    /// Start, wait for the beep, and stop after reaction.
    void playOneTest(std::chrono::microseconds reaction);
    QString recordsPath() const { return m_dir->filePath(QStringLiteral("UbrinDta")); }
    std::unique_ptr<RecordEntry> makeEntry();

    // Optional, so that init can make a new directory for each test and cleanup can delete it.
    std::optional<QTemporaryDir> m_dir;
    // The tone, the view and the controller are all given this clock, so the reaction lasts
    // exactly as long as playOneTest says.
    ManualClock m_clock;
    QueuedRandom m_random;
    std::unique_ptr<SilentToneOutput> m_tone;
    WaitRangeOptions m_options;
    std::unique_ptr<FakeView> m_view;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<RecordEntry> m_records;
    std::unique_ptr<ReactionController> m_controller;
};

void TestRecordsWiring::init()
{
    QLocale::setDefault(QLocale::c());
    // An unexpected message fails the test at once. QFAIL returns only from the lambda, so the
    // calling code runs on.
    setMessageBoxHandlerForTesting([](const QString &text) { QFAIL(qPrintable(text)); });
    m_dir.emplace();
    m_options.setStartValues();
    m_tone = std::make_unique<SilentToneOutput>(m_clock);
    m_view = std::make_unique<FakeView>(m_clock);
    m_main = std::make_unique<QWidget>();
    m_main->show();
    // makeEntry uses the main window and the directory, so both must exist by now.
    m_records = makeEntry();
    m_controller = std::make_unique<ReactionController>(ReactionController::Collaborators{
        *m_view, m_clock, m_random, *m_tone, *m_records, m_options});
}

void TestRecordsWiring::cleanup()
{
    // The controller was built from the other parts, so it goes before them, and the directory
    // goes after the entry that uses its file.
    m_controller.reset();
    m_records.reset();
    m_main.reset();
    m_dir.reset();
    setMessageBoxHandlerForTesting({});
}

std::unique_ptr<RecordEntry> TestRecordsWiring::makeEntry()
{
    RecordEntry::Setup setup;
    setup.mainWindow = m_main.get();
    // Asks for the mode at the time of the call, so a later change of the options is seen.
    setup.modeTest = [this] { return m_options.modeTest(); };
    // A fixed day, which the test later finds in the file as #2024-03-07#.
    setup.today = [] { return QDate(2024, 3, 7); };
    setup.filePath = recordsPath();
    return std::make_unique<RecordEntry>(std::move(setup));
}

void TestRecordsWiring::playOneTest(std::chrono::microseconds reaction)
{
    m_view->startEnabled = true; // the debounce tick, which this test does not wait for
    m_controller->OnOff();       // returns at the beep
    // A failure here leaves only this helper, and the calling test goes on.
    QCOMPARE(m_controller->bip_donne(), 1);
    m_clock.advance(reaction);
    m_controller->OnOff();
}

void TestRecordsWiring::aTimeBelowTheFifthIsStoredAndReadBackByTheNextRun()
{
    m_controller->restart(); // start-up: the default file is written
    // The limit to beat: 1.234 is below 5, so the test that follows qualifies.
    QCOMPARE(m_records->rank5LoadedTime(), std::optional<double>(5.0));

    playOneTest(1234ms);
    QCOMPARE(m_view->timeCaption, QStringLiteral("1.234"));
    QVERIFY(m_records->isRecordDialogVisible());
    QVERIFY(!m_main->isEnabled());
    QCOMPARE(m_controller->etat_chrono(), 0); // already idle behind the dialog

    // Presses while the dialog is up change nothing.
    m_view->startEnabled = true;
    // The button was enabled again just above, so it is not a disabled button that stops this
    // press.
    m_controller->OnOff();
    QCOMPARE(m_controller->etat_chrono(), 0);

    auto *name = m_records->loadedDialog()->findChild<QLineEdit *>(QStringLiteral("Text1"));
    typeText(name, QStringLiteral("Zoé"));
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!m_records->isRecordDialogVisible());
    QVERIFY(m_main->isEnabled());

    QFile file(recordsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is stored encrypted, so it is decrypted before the plain line is compared. E9 is é
    // in Windows-1252.
    QVERIFY(crypt_decrypt(file.readAll())
                .startsWith("\"Zo\xE9\",1.234,#2024-03-07#,\"Rapide\"\r\n\"...\",5,"));

    // The next run reads it back: its table decides what qualifies.
    std::unique_ptr<RecordEntry> nextRun = makeEntry();
    // This entry starts with a table of its own, so what it shows can only come from the file.
    nextRun->load_Record();
    QCOMPARE(nextRun->table().rank(1).shown.name, QStringLiteral("Zoé"));
    QCOMPARE(nextRun->table().rank(1).loadedTime, std::optional<double>(1.234));
}

QTEST_MAIN(TestRecordsWiring)
#include "tst_recordswiring.moc"
