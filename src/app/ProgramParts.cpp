#include "ProgramParts.h"

#include "BuildSettings.h"
#include "DesignFonts.h"
#include "DisplayChoice.h"
#include "HistoryReader.h"
#include "HistoryRecorder.h"
#include "MessageBox.h"
#include "Placement.h"
#include "ProgramEnd.h"
#include "RandomSource.h"
#include "ReactionObserver.h"
#include "RecordEntry.h"
#include "SessionEnd.h"
#include "SingleInstance.h"
#include "SoundBackend.h"
#include "StatsReport.h"
#include "ToneFile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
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
    m_tone = choices.tone ? choices.tone(m_clock) : makeSystemToneOutput();
    // The main window attaches itself once it exists.
    m_records = std::make_unique<RecordEntry>(RecordEntry::Setup{});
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

Form1::Parts ProgramParts::forWindow(SingleInstance *instance)
{
    return Form1::Parts{
        .clock = m_clock,
        .random = *m_random,
        .tone = *m_tone,
        .records = *m_records,
        .recordEntry = m_records.get(),
        .instance = instance,
        .observer = *m_history,
        .historyPath = m_historyPath,
        .sessionStartMs = m_sessionStartMs,
        .history = m_history.get(),
    };
}

namespace {

/// Qt's own texts in French (the file dialog, the text boxes' menus, --help's headings), from
/// the catalogue the system installs; without it they stay as Qt writes them.
void speakFrench()
{
    static QTranslator qtFrench;
    static const bool loaded =
        qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Installed in each application object in turn: the terminal's, then the window's.
    if (loaded) {
        QCoreApplication::installTranslator(&qtFrench);
    }
}

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("ubrin-test"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::versionText));
    QCoreApplication::setOrganizationName(QStringLiteral("Ubrin"));
}

/// The periods --stats knows, by the word given to --periode.
std::optional<history::PeriodChoice> periodOfWord(const QString &word, const history::History &read)
{
    using history::Period;
    if (word == QLatin1String("tout")) {
        return history::PeriodChoice{Period::All, 0};
    }
    if (word == QLatin1String("aujourdhui") || word == QStringLiteral("aujourd'hui")) {
        return history::PeriodChoice{Period::Today, 0};
    }
    if (word == QLatin1String("7j")) {
        return history::PeriodChoice{Period::Week, 0};
    }
    if (word == QLatin1String("30j")) {
        return history::PeriodChoice{Period::Month, 0};
    }
    if (word == QLatin1String("session")) {
        // Run from a terminal, the last session is the one the user means.
        const auto last = static_cast<quint32>(read.sessions.size() - 1);
        return history::PeriodChoice{Period::EarlierSession, last};
    }
    return std::nullopt;
}

/// --stats: the figures of the history on standard output, 0; or why there are none on the
/// error output, 1.
int printStatistics(const QString &periodWord)
{
    const QString path = history::defaultHistoryPath();
    const QString shown = QDir::toNativeSeparators(path);
    const history::History read = history::readHistory(path);
    if (read.error) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("L'historique %1 ne peut pas être lu : %2")
                                    .arg(shown, *read.error)));
        return 1;
    }
    const std::optional<history::PeriodChoice> period = periodOfWord(periodWord, read);
    if (!period) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("Période inconnue : %1 (tout, aujourdhui, 7j, 30j "
                                               "ou session).")
                                    .arg(periodWord)));
        return 2;
    }
    if (read.attempts.empty()) {
        const QString why = read.found
                                ? QStringLiteral("Aucun essai lisible dans l'historique %1.")
                                : QStringLiteral("Pas encore d'historique : %1 n'existe pas.");
        std::fprintf(stderr, "%s\n", qPrintable(why.arg(shown)));
        return 1;
    }
    const history::StatsReport report = history::reportOf(read, {}, *period, history::localToday());
    std::fputs(history::reportText(report, read, shown, QLocale()).toUtf8().constData(), stdout);
    return 0;
}

/// --help, --version and --stats answer on the terminal, with no display needed; nothing else on
/// the command line changes how the program runs. Returns the exit status when it answered.
std::optional<int> answerCommandLine(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    speakFrench();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Test de réflexes au millième de seconde : appuyez au bip."));
    // Qt's catalogue has no French for its own --help line: said here instead.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Affiche cette aide et quitte."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption stats(
        QStringLiteral("stats"),
        QStringLiteral("Affiche les statistiques de l'historique des essais et quitte."));
    parser.addOption(stats);
    const QCommandLineOption period(
        QStringLiteral("periode"),
        QStringLiteral("Avec --stats : les essais à prendre, tout (par défaut), aujourdhui, 7j, "
                       "30j ou session (la dernière)."),
        QStringLiteral("période"), QStringLiteral("tout"));
    parser.addOption(period);
    // Unknown options are left alone rather than refused, hence parse() and not process().
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (parser.isSet(stats)) {
        return printStatistics(parser.value(period));
    }
    return std::nullopt;
}

} // namespace

void runProgram(int argc, char *argv[], ProgramChoices choices)
{
    nameTheProgram();
    if (const auto status = answerCommandLine(argc, argv)) {
        std::exit(*status);
    }
    // Said before the toolkit starts: without a display it would abort with advice to reinstall.
    if (!applyDisplayChoice(chooseDisplay(currentDisplaySession(argc, argv)))) {
        std::fputs(noDisplayMessage, stderr);
        std::exit(1);
    }

    QApplication app(argc, argv);
    speakFrench();
    // From here, the end of the session ends the program as closing its window does.
    SessionEnd sessionEnd;
    QGuiApplication::setDesktopFileName(
        QString::fromUtf8(reinterpret_cast<const char *>(build::appIdUtf8)));
    // Every window is laid out for this font, message boxes and the name dialog included.
    QApplication::setFont(msSansSerif(8.25));

    SingleInstance instance;
    atProgramEnd([&instance] { instance.release(); });

    ProgramParts parts(std::move(choices));
    Form1 window(parts.forWindow(&instance));
    // Built by the window's start-up (which ends the program when it cannot): every end from
    // now on deletes it, the session's end included.
    atProgramEnd([] { deleteToneFile(); });
    endStepsAlsoAtExit();
    // Centred with its frame, once the window manager has drawn one.
    centreOnOwner(window, nullptr);
    window.show();
    const int status = app.exec();
    endProgramNow(status);
}

} // namespace ubrin
