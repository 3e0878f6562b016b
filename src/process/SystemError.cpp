// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemError.h"

#include <cerrno>

namespace ubrin {

// Turns an errno value into a short French phrase through one switch that keeps no state. The
// number is passed in rather than read from errno here, so a caller has to save errno before
// another call can overwrite it.
QString systemError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case ENOSPC:
        return QStringLiteral("disque plein");
    case EDQUOT:
        return QStringLiteral("quota du disque dépassé");
    case EISDIR:
        return QStringLiteral("c'est un dossier");
    case ENOENT:
    // Both mean the path leads nowhere: a part of it is missing, or a part used as a folder is
    // something else.
    case ENOTDIR:
        return QStringLiteral("dossier introuvable");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie du disque");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts");
    case ENAMETOOLONG:
        return QStringLiteral("nom trop long");
    case ELOOP:
        return QStringLiteral("trop de liens symboliques");
    case EMLINK:
        return QStringLiteral("trop de liens vers ce fichier");
    case EFBIG:
        return QStringLiteral("fichier trop grand");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("fichier occupé");
    case 0:
        return QStringLiteral("l'écriture s'est arrêtée avant la fin");
    // Any number without its own case ends here, so the result is never empty: 22 gives "erreur
    // système 22".
    default:
        // Every reason shown stays French; the number lets a support person look it up.
        return QStringLiteral("erreur système %1").arg(error);
    }
}

} // namespace ubrin
