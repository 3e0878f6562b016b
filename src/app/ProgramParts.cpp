#include "ProgramParts.h"

#include "BuildSettings.h"
#include "DesignFonts.h"
#include "ProgramEnd.h"
#include "PulseToneOutput.h"
#include "RandomSource.h"
#include "ReactionObserver.h"
#include "RecordEntry.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QStyle>

#include <cstdio>
#include <optional>

namespace ubrin {

ProgramParts::ProgramParts(ProgramChoices choices) : m_observer(choices.observer)
{
    if (choices.random) {
        m_random = choices.random;
    } else {
        m_ownRandom = std::make_unique<MersenneRandomSource>();
        m_random = m_ownRandom.get();
    }
    m_tone = choices.tone ? choices.tone(m_clock) : std::make_unique<PulseToneOutput>();
    // The main window attaches itself once it exists.
    m_records = std::make_unique<RecordEntry>(RecordEntry::Setup{});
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
        .observer = m_observer ? *m_observer : noReactionObserver(),
    };
}

namespace {

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("ubrin-test"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::versionText));
    QCoreApplication::setOrganizationName(QStringLiteral("Ubrin"));
}

/// --help and --version answer on the terminal, with no display needed; nothing else on the
/// command line changes how the program runs. Returns the exit status when it answered.
std::optional<int> answerCommandLine(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Test de réflexes au millième de seconde : appuyez au bip."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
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
    return std::nullopt;
}

} // namespace

void runProgram(int argc, char *argv[], ProgramChoices choices)
{
    nameTheProgram();
    if (const auto status = answerCommandLine(argc, argv)) {
        std::exit(*status);
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(
        QString::fromUtf8(reinterpret_cast<const char *>(build::appIdUtf8)));
    // Every window is laid out for this font, message boxes and the name dialog included.
    QApplication::setFont(msSansSerif(8.25));

    SingleInstance instance;
    atProgramEnd([&instance] { instance.release(); });

    ProgramParts parts(std::move(choices));
    Form1 window(parts.forWindow(&instance));
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           window.screen()->availableGeometry()));
    window.show();
    const int status = app.exec();
    endProgramNow(status);
}

} // namespace ubrin
