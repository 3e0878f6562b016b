// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "AttemptLog.h"
#include "CalibrationCommand.h"
#include "HistoryReader.h"
#include "StatsReport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <array>
#include <cstdio>

namespace ubrin {

// Answers the options that need only a terminal and yields the exit status, or nothing when the
// program should go on to its window. answerCommandLine makes a QCoreApplication for the length of
// the call, has speakFrench put the translator in it and parses the arguments. For --stats,
// printStatistics reads the history, turns the period word into a choice and prints the report.
// Results go to standard output with status 0; failures go to the error output with 1, or 2 for an
// unknown period word.
void speakFrench()
{
    // Static because an application object keeps only a pointer to an installed translator, which
    // therefore has to outlive it. The catalogue is loaded once, on the first call.
    static QTranslator qtFrench;
    static const bool loaded =
        qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Installed in each application object in turn: the terminal's, then the window's.
    if (loaded) {
        QCoreApplication::installTranslator(&qtFrench);
    }
}

namespace {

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
        // Run from a terminal, the latest session is the one the user means.
        const std::vector<quint32> newest = history::sessionsNewestFirst(read);
        return history::PeriodChoice{Period::EarlierSession, newest.empty() ? 0 : newest.front()};
    }
    return std::nullopt;
}

/// What --comparer names: the previous period of the same length, or another period.
std::optional<history::Comparison> comparisonOfWord(const QString &word,
                                                    const history::History &read)
{
    if (word.isEmpty()) {
        return history::Comparison{};
    }
    if (word == QLatin1String("precedente") || word == QStringLiteral("précédente")) {
        return history::Comparison{history::Comparison::Kind::Previous, {}};
    }
    if (const std::optional<history::PeriodChoice> other = periodOfWord(word, read)) {
        return history::Comparison{history::Comparison::Kind::Other, *other};
    }
    return std::nullopt;
}

/// --stats: the figures of the history on standard output, 0; or why there are none on the
/// error output, 1.
int printStatistics(const QString &periodWord, const QString &compareWord)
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
    const std::optional<history::Comparison> comparison = comparisonOfWord(compareWord, read);
    if (!comparison) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("Période à comparer inconnue : %1 (precedente, "
                                               "tout, aujourdhui, 7j, 30j ou session).")
                                    .arg(compareWord)));
        return 2;
    }
    if (read.attempts.empty()) {
        const QString why = read.found
                                ? QStringLiteral("Aucun essai lisible dans l'historique %1.")
                                : QStringLiteral("Pas encore d'historique : %1 n'existe pas.");
        std::fprintf(stderr, "%s\n", qPrintable(why.arg(shown)));
        return 1;
    }
    const qint64 today = history::localToday();
    history::StatsReport report = history::reportOf(read, {}, *period, today, *comparison);
    report.byOutput = history::outputFiguresOf(read, report, today);
    std::fputs(
        history::reportText(report, read, shown, history::statisticsLocale()).toUtf8().constData(),
        stdout);
    return 0;
}

} // namespace

namespace {

/// The toolkit's own options, which QApplication takes off the command line later: those that
/// take a value, then those that do not. Accepted here so that the refusal below leaves them be.
constexpr std::array toolkitOptionsWithValue{"platform",
                                             "platformpluginpath",
                                             "platformtheme",
                                             "plugin",
                                             "qwindowgeometry",
                                             "qwindowicon",
                                             "qwindowtitle",
                                             "session",
                                             "display",
                                             "geometry",
                                             "name",
                                             "title",
                                             "visual",
                                             "style",
                                             "stylesheet",
                                             "qmljsdebugger"};
constexpr std::array toolkitFlags{"reverse", "nograb", "dograb", "sync", "widgetcount"};

/// Options that mean something only beside another one: (option, the option it needs).
struct Companion
{
    const char *option;
    const char *needs;
};
constexpr std::array companions{
    Companion{"periode", "stats"},
    Companion{"comparer", "stats"},
    Companion{"oublier", "calibrer"},
};

void addToolkitOptions(QCommandLineParser &parser)
{
    for (const char *name : toolkitOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setValueName(QStringLiteral("valeur"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : toolkitFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

/// --help-all's part about the toolkit's options, which --help leaves out.
QString toolkitOptionsText()
{
    QString text = QStringLiteral("\nOptions de Qt (voir la documentation de Qt) :\n");
    for (const char *name : toolkitOptionsWithValue) {
        text += QStringLiteral("  -%1 <valeur>\n").arg(QLatin1String(name));
    }
    for (const char *name : toolkitFlags) {
        text += QStringLiteral("  -%1\n").arg(QLatin1String(name));
    }
    return text;
}

QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

/// Why the command line cannot be run as given, in French, or nothing when it can: an option
/// the program does not know, a word that is no option, an option without the one it needs, or
/// the parser's own complaint (a value missing).
std::optional<QString> refusalOf(const QCommandLineParser &parser, bool parsed)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList shown;
        for (const QString &name : unknown) {
            shown << dashed(name);
        }
        return (unknown.size() == 1 ? QStringLiteral("option inconnue : %1")
                                    : QStringLiteral("options inconnues : %1"))
            .arg(shown.join(QStringLiteral(", ")));
    }
    if (!parsed) {
        // Qt's own words (a value missing), from its French catalogue when the system has it.
        QString text = parser.errorText();
        if (text.endsWith(u'.')) {
            text.chop(1);
        }
        return text;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return QStringLiteral("argument inattendu : %1").arg(parser.positionalArguments().first());
    }
    for (const Companion &companion : companions) {
        const QString option = QString::fromLatin1(companion.option);
        const QString needs = QString::fromLatin1(companion.needs);
        if (parser.isSet(option) && !parser.isSet(needs)) {
            return QStringLiteral("%1 ne sert qu'avec %2").arg(dashed(option), dashed(needs));
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    speakFrench();
    QCommandLineParser parser;
    // -platform, -style: the toolkit's single-dash words, never a bundle of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Test de réflexes au millième de seconde : appuyez au bip."));
    // Qt's catalogue has no French for its own --help line: said here instead.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Affiche cette aide et quitte."));
    parser.addOption(help);
    const QCommandLineOption helpAll(
        QStringLiteral("help-all"),
        QStringLiteral("Affiche cette aide et les options de Qt, puis quitte."));
    parser.addOption(helpAll);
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
    const QCommandLineOption compare(
        QStringLiteral("comparer"),
        QStringLiteral("Avec --stats : la période à mettre à côté, precedente (la période "
                       "précédente de même durée) ou l'un des mots de --periode."),
        QStringLiteral("période"));
    parser.addOption(compare);
    const QCommandLineOption calibrate(
        QStringLiteral("calibrer"),
        QStringLiteral("Mesure le délai que la sortie son en cours n'annonce pas (l'entrée par "
                       "défaut, un micro près d'elle, écoute le bip), le garde pour cette sortie "
                       "et quitte."));
    parser.addOption(calibrate);
    const QCommandLineOption forget(
        QStringLiteral("oublier"),
        QStringLiteral("Avec --calibrer : oublie la correction de la sortie son en cours."));
    parser.addOption(forget);
    addToolkitOptions(parser);
    const bool parsed = parser.parse(QCoreApplication::arguments());
    // --help and --version answer whatever else the line holds, as the user asked for them.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(helpAll)) {
        std::fputs(qPrintable(parser.helpText() + toolkitOptionsText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    // Refused before anything starts: no window, no lock, no sound, no file.
    if (const std::optional<QString> refusal = refusalOf(parser, parsed)) {
        std::fprintf(
            stderr, "%s\n",
            qPrintable(QStringLiteral("ubrin-test : %1 ; voir ubrin-test --help.").arg(*refusal)));
        return 2;
    }
    if (parser.isSet(calibrate) && parser.isSet(stats)) {
        std::fputs("ubrin-test : --calibrer et --stats ne vont pas ensemble ; voir ubrin-test "
                   "--help.\n",
                   stderr);
        return 2;
    }
    if (parser.isSet(calibrate)) {
        return runCalibrationCommand(parser.isSet(forget));
    }
    if (parser.isSet(stats)) {
        return printStatistics(parser.value(period), parser.value(compare));
    }
    return std::nullopt;
}

} // namespace ubrin
