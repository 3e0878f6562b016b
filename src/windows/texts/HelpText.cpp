// SPDX-License-Identifier: GPL-3.0-or-later
#include "HelpText.h"

#include "TextLines.h"

namespace ubrin {

namespace {

// Broken by hand at 30 to 40 characters: the box centres every line as it stands.
constexpr const char16_t *lines[] = {
    u" Ce chronomètre permet de tester ses reflex.  ",
    u"          ",
    u"  ---------------------------------------",
    u"- Fonctionnement :",
    u"Appuyez sur une touche quelconque,",
    u"sauf « Enter », ou sur le bouton de",
    u"la souris : l'attente aléatoire",
    u"commence, entre 1 et 12 secondes",
    u"(ou entre 1 seconde et le temps",
    u"choisi dans le menu « Option »).",
    u"Dès que vous entendez le bip,",
    u"cliquez ou appuyez sur une touche.",
    u"Le délai de réaction s'affiche",
    u"alors au millième de seconde près",
    u"environ (sur un ordinateur cadencé",
    u"à plus de 100 mégahertz).",
    u"Si votre temps se classe parmi les",
    u"5 meilleurs, une fenêtre vous",
    u"invite à inscrire votre nom,",
    u"de 1 à 12 caractères.",
    u"",
    u"Si aucune touche n'est pressée et",
    u"si aucun clic n'est donné dans les",
    u"5 secondes qui suivent le bip, un",
    u"message vous prévient et le",
    u"décompte est annulé.",
    u"",
    u"  ----------------------------------------",
    u"- Menu Option:",
    u"Règle le temps aléatoire qui s'écoule",
    u"entre le début du décompte et le bip.",
    u"Exemple : avec le choix 5 minutes,",
    u"le bip retentit à un moment tiré au",
    u"hasard entre 1 seconde et 5 minutes",
    u"après le départ.",
    u"",
    u"- Menu Option/ Réduire fenêtre:",
    u"Disponible seulement à partir de",
    u"l'option « 5 minutes ».",
    u"Réduit la fenêtre du chronomètre",
    u"pendant l'attente et la rétablit au",
    u"moment du bip, pour une mesure plus",
    u"réaliste : l'effet de surprise",
    u"remplace l'attente du signal.",
    u"",
    u"  ------------------------------",
    u"- Menu Records",
    u"Mode : indique le type de réflexe",
    u"mesuré, d'après la plage du temps",
    u"aléatoire choisie.",
    u"Avec 12 secondes, c'est le mode",
    u"RAPIDE : le bip est attendu",
    u"consciemment.",
    u"Avec 5 minutes, 1 heure ou 6 heures,",
    u"c'est le mode RÉELLE : le bip crée",
    u"un effet de surprise.",
};

} // namespace

// Builds a new list on each call, in array order, one string per entry: the fourth entry, "-
// Fonctionnement :", becomes element 3. FormAffRecor::buildTextAide() passes the list to
// setCentredLines(), which turns each element into a centred paragraph, so an empty entry shows as
// a blank line. The box wraps at its width, so an entry too wide for it would break into two
// centred lines. The "5 meilleurs" in the text repeats FormAffRecor::rankCount by hand and must be
// changed along with it.
QStringList helpTextLines()
{
    // The span takes its length from the array itself, so lines can be added or removed without
    // updating a count. The strings are copied into the list, which therefore doesn't depend on
    // the array afterwards.
    return textLines(lines);
}

} // namespace ubrin
