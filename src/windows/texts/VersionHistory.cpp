#include "VersionHistory.h"

#include "TextLines.h"

namespace ubrin {

namespace {

// Short lines: the box is narrow, has no scroll bar and centres every line.
constexpr const char16_t *lines[] = {
    u"=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=",
    u"HISTORIQUE DES VERSIONS",
    u"=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=",
    u"",
    u"V1.01 du 14/02/1999 au 06/03/1999",
    u"Première version : délai de réaction",
    u"au millième, attente de 1 à 12 s,",
    u"bip de 3000 Hz.",
    u"",
    u"V1.02 du 13/03/1999 au 02/04/1999",
    u"Les 5 meilleurs temps sont gardés",
    u"avec le nom du joueur et la date.",
    u"Nouvelle fenêtre des records.",
    u"",
    u"V1.03 du 10/04/1999 au 22/05/1999",
    u"Fichier des records brouillé.",
    u"Message « Tricheur ! » quand on",
    u"appuie avant le bip.",
    u"",
    u"V1.04 du 05/06/1999 au 10/09/1999",
    u"Nom de 1 à 12 caractères.",
    u"Sans appui 5 secondes après le bip,",
    u"le décompte est annulé.",
    u"",
    u"V1.05 du 02/10/1999 au 08/01/2000",
    u"Menu Option : attente jusqu'à",
    u"5 minutes ou 1 heure.",
    u"Mode Rapide ou Réelle par record.",
    u"",
    u"V1.06 du 15/01/2000 au 19/03/2000",
    u"Attente jusqu'à 6 heures.",
    u"Option Réduire fenêtre pendant",
    u"les longues attentes.",
    u"",
    u"V1.07 du 01/04/2000 au 27/06/2000",
    u"Texte d'aide, aussi par la touche F1.",
    u"Fenêtres toujours au premier plan.",
    u"Bouton Start bloqué 1,1 s après",
    u"chaque mesure.",
    u"",
    u"V1.08 du 08/07/2000 au 15/11/2000",
    u"Fenêtre à Propos : historique",
    u"défilant et adresse du support.",
    u"Une seule copie lancée à la fois.",
    u"Corrections de l'aide.",
    u"",
    u"Merci d'utiliser Ubrin Test !",
};

} // namespace

QStringList versionHistoryLines()
{
    return textLines(lines);
}

} // namespace ubrin
