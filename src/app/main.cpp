#include "DesignFonts.h"
#include "Form1.h"
#include "ProgramEnd.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QStyle>

#include <cstdio>
#include <optional>

namespace {

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("ubrin-test"));
    QCoreApplication::setApplicationVersion(QStringLiteral(UBRIN_VERSION));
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

int main(int argc, char *argv[])
{
    nameTheProgram();
    if (const auto status = answerCommandLine(argc, argv)) {
        return *status;
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(UBRIN_APP_ID));
    // Every window is laid out for this font, message boxes and the name dialog included.
    QApplication::setFont(ubrin::msSansSerif(8.25));

    ubrin::SingleInstance instance;
    ubrin::atProgramEnd([&instance] { instance.release(); });

    ubrin::Form1 window(ubrin::Form1::Dependencies{.instance = &instance});
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           window.screen()->availableGeometry()));
    window.show();
    const int status = app.exec();
    ubrin::endProgramNow(status);
}
