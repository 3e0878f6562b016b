// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramParts.h"

#include "BuildSettings.h"
#include "CommandLine.h"
#include "DeferredToneOutput.h"
#include "DesignFonts.h"
#include "DisplayChoice.h"
#include "HistoryReader.h"
#include "HistoryRecorder.h"
#include "MessageBox.h"
#include "OutputCorrections.h"
#include "Placement.h"
#include "ProgramEnd.h"
#include "RandomSource.h"
#include "ReactionObserver.h"
#include "RecordEntry.h"
#include "SessionEnd.h"
#include "SingleInstance.h"
#include "SoundBackend.h"
#include "ToneFile.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace ubrin {

namespace {

/// Which output plays the tone, as the history's sound column names it.
QString toneName(const ToneOutput &tone)
{
    const QString name = tone.name();
    if (name == QLatin1String("pulse")) {
        return QStringLiteral("PulseAudio");
    }
    if (name == QLatin1String("pipewire")) {
        return QStringLiteral("PipeWire");
    }
    if (name == QLatin1String("silent")) {
        return QStringLiteral("aucune");
    }
    return QStringLiteral("autre");
}

/// Whether the user is busy with a message, a menu or a secondary window (the main window is
/// disabled while one is up, the record entry dialog included).
bool userIsBusy()
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        return true;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget *w) { return w->isVisible() && !w->isEnabled(); });
}

/// Shows message once the user is free, so that it never comes between the press and the
/// controller's own message, nor over the record entry.
void tellWhenIdle(const QString &message)
{
    if (userIsBusy()) {
        QTimer::singleShot(250, qApp, [message] { tellWhenIdle(message); });
        return;
    }
    MsgBox(message);
}

} // namespace

ProgramParts::ProgramParts(ProgramChoices choices)
    : m_historyPath(choices.historyPath.isEmpty() ? history::defaultHistoryPath()
                                                  : choices.historyPath),
      m_sessionStartMs(QDateTime::currentMSecsSinceEpoch())
{
    if (choices.random) {
        m_random = choices.random;
    } else {
        m_ownRandom = std::make_unique<MersenneRandomSource>();
        m_random = m_ownRandom.get();
    }
    m_corrections = std::make_unique<OutputCorrections>(choices.correctionsPath);
    // Built once the window is shown (see connectSound), or at its first use if sooner: the
    // window's first paint does not wait for the sound server.
    m_tone = std::make_unique<DeferredToneOutput>(
        [this, chosen = std::move(choices.tone)]() -> std::unique_ptr<ToneOutput> {
            return chosen ? chosen(m_clock) : makeSystemToneOutput(m_corrections.get());
        });
    m_history = std::make_unique<history::HistoryRecorder>(history::HistoryRecorder::Setup{
        .log = history::AttemptLog(m_historyPath),
        .soundName = [tone = m_tone.get()] { return toneName(*tone); },
        .unwritable =
            [](const QString &message) {
                QTimer::singleShot(0, qApp, [message] { tellWhenIdle(message); });
            },
        .next = choices.observer,
        // Each run names its lines by when it started, so that its attempts can be found again.
        .session = history::isoWithOffset(QDateTime::fromMSecsSinceEpoch(m_sessionStartMs)),
    });
}

ProgramParts::~ProgramParts() = default;

void ProgramParts::connectSound()
{
    m_tone->output();
}

Form1::Parts ProgramParts::forWindow()
{
    return Form1::Parts{
        .clock = m_clock,
        .random = *m_random,
        .tone = *m_tone,
        // Built with the window, which they need: it is disabled while the name dialog asks.
        .records = [this](QWidget &window, std::function<QString()> modeTest,
                          RecordsFile::ShownTextsSink showTexts) -> RecordEntry & {
            m_records = std::make_unique<RecordEntry>(RecordEntry::Setup{
                .mainWindow = &window,
                .modeTest = std::move(modeTest),
                .showTexts = std::move(showTexts),
            });
            return *m_records;
        },
        .observer = *m_history,
        .historyPath = m_historyPath,
        .history = m_history.get(),
        .corrections = m_corrections.get(),
    };
}

namespace {

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("ubrin-test"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::versionText));
    QCoreApplication::setOrganizationName(QStringLiteral("Ubrin"));
}

} // namespace

void runProgram(int argc, char *argv[], ProgramChoices choices)
{
    nameTheProgram();
    if (const auto status = answerCommandLine(argc, argv)) {
        std::exit(*status);
    }
    // Said before the toolkit starts: without a display it would abort with advice to reinstall.
    const DisplaySession session = currentDisplaySession(argc, argv);
    if (!applyDisplayChoice(chooseDisplay(session), session)) {
        std::fputs(noDisplayMessage, stderr);
        std::exit(1);
    }

    PlatformStartWatch platformStart(session.chosenPlatform);
    QApplication app(argc, argv);
    platformStart.started();
    speakFrench();
    // From here, the end of the session ends the program as closing its window does.
    SessionEnd sessionEnd;
    QGuiApplication::setDesktopFileName(
        QString::fromUtf8(reinterpret_cast<const char *>(build::appIdUtf8)));
    // Every window is laid out for this font, message boxes and the name dialog included.
    QApplication::setFont(windowFont());

    // Before any part is built: the tone output asks the sound server, and a second copy must
    // end, silently, before it talks to anything.
    SingleInstance instance;
    atProgramEnd([&instance] { instance.release(); });
    if (!instance.tryAcquire()) {
        endProgramNow(0);
    }

    ProgramParts parts(std::move(choices));
    Form1::Parts windowParts = parts.forWindow();
    windowParts.restAtFirstTurn = true;
    Form1 window(windowParts);
    // Built by the window's start-up (which ends the program when it cannot): every end from
    // now on deletes it, the session's end included.
    atProgramEnd([] { deleteToneFile(); });
    endStepsAlsoAtExit();
    // Centred with its frame, once the window manager has drawn one.
    centreOnOwner(window, nullptr);
    window.show();
    // In the event loop's first turn: the window is on its way to the screen meanwhile, and a
    // first press finds the sound server asked already.
    QTimer::singleShot(0, &window, [&parts] { parts.connectSound(); });
    const int status = app.exec();
    endProgramNow(status);
}

} // namespace ubrin
