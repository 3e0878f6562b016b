// SPDX-License-Identifier: GPL-3.0-or-later
#include "VersionHistory.h"

#include "TextLines.h"

namespace ubrin {

namespace {

// Full lines of notes: the narrow box wraps and centres each, so the text fills the whole
// scrolling cycle instead of leaving the box empty for long.
constexpr const char16_t *lines[] = {
    u"=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=",
    u"HISTORIQUE DES VERSIONS DE UBRIN TEST",
    u"=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=",
    u"",
    u"V1.01 du 14/02/1999 au 06/03/1999",
    u"Première version : le délai de réaction est mesuré au millième.",
    u"L'attente avant le bip est tirée au hasard entre 1 et 12 secondes.",
    u"Le bip est un son pur de 3000 Hz, fabriqué par le programme à chaque démarrage.",
    u"",
    u"V1.02 du 13/03/1999 au 02/04/1999",
    u"Les 5 meilleurs temps sont gardés avec le nom du joueur et la date.",
    u"Une nouvelle fenêtre montre le tableau des records, le meilleur en gras.",
    u"Le fichier des records est créé avec cinq places libres.",
    u"",
    u"V1.03 du 10/04/1999 au 22/05/1999",
    u"Le fichier des records est brouillé pour qu'on ne le retouche plus.",
    u"Message « Tricheur ! » quand on appuie avant le bip : l'essai ne compte pas.",
    u"Le bouton Start montre « Beep = GO ! » pendant l'attente et après le bip.",
    u"",
    u"V1.04 du 05/06/1999 au 10/09/1999",
    u"Le nom du joueur compte de 1 à 12 caractères, un message rappelle le minimum.",
    u"Sans appui dans les 5 secondes qui suivent le bip, le décompte est annulé.",
    u"Un temps qui entre au tableau demande aussitôt le nom du joueur.",
    u"",
    u"V1.05 du 02/10/1999 au 08/01/2000",
    u"Menu Option : l'attente peut aller jusqu'à 5 minutes ou jusqu'à 1 heure.",
    u"Chaque record garde son mode : Rapide pour 12 secondes, Réelle au-delà.",
    u"Passage à l'an 2000 vérifié : les dates des records restent justes.",
    u"",
    u"V1.06 du 15/01/2000 au 19/03/2000",
    u"L'attente peut maintenant aller jusqu'à 6 heures, pour les patients.",
    u"Option Réduire fenêtre : la fenêtre se réduit pendant les longues attentes.",
    u"Au bip, la fenêtre revient d'elle-même devant les autres pour la réponse.",
    u"",
    u"V1.07 du 01/04/2000 au 27/06/2000",
    u"Un texte d'aide explique le jeu et les menus ; la touche F1 l'ouvre aussi.",
    u"Toutes les fenêtres du programme restent au premier plan pendant le jeu.",
    u"Le bouton Start est bloqué 1,1 seconde après chaque mesure.",
    u"La fenêtre principale attend la fermeture de celle ouverte devant.",
    u"",
    u"V1.08 du 08/07/2000 au 15/11/2000",
    u"Fenêtre à Propos : cet historique défile et s'arrête d'un clic, puis repart.",
    u"L'adresse du support ouvre un message tout prêt dans le logiciel de courrier.",
    u"Une seule copie du programme tourne à la fois ; la seconde s'arrête aussitôt.",
    u"Corrections de l'aide et de quelques textes, les fenêtres mises au propre avec une même "
    u"police partout.",
    u"",
    u"Merci d'utiliser Ubrin Test, et bonne chance pour les records !",
};

} // namespace

// Hands over the notes in table order, the empty entries standing for the gaps between version
// blocks. The array takes its size from its initializer, so a new entry needs no count changed
// here. A comma ends an entry: the last note of V1.08 is two adjacent literals without a comma
// between them, which the language joins into one entry. A comma forgotten between two notes would
// fuse them in the same silent way, and one added inside that note would split it.
QStringList versionHistoryLines()
{
    // The u prefix makes each literal UTF-16, so accented letters do not depend on the compiler's
    // narrow character set, only on the source being read in its own encoding. The table is
    // constexpr and lives as long as the program. A new version goes before the closing thanks,
    // with its own empty entry, and the range of versions named in the header has to follow.
    return textLines(lines);
}

} // namespace ubrin
