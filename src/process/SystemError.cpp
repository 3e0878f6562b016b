// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemError.h"

#include <cerrno>

namespace ubrin::history {

QString systemError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("disque plein");
    case EISDIR:
        return QStringLiteral("c'est un dossier");
    case ENOENT:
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
    case EFBIG:
        return QStringLiteral("fichier trop grand");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("fichier occupé");
    default:
        // Every reason shown stays French; the number lets a support person look it up.
        return QStringLiteral("erreur système %1").arg(error);
    }
}

} // namespace ubrin::history
