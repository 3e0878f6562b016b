// SPDX-License-Identifier: GPL-3.0-or-later
#include "QSoundEffectToneOutput.h"

#include "ToneOutput.h"

#include <QFileInfo>
#include <QUrl>

namespace ubrin::bench {

void QSoundEffectToneOutput::useFile(const QString &name)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath());
    // Setting the same source again keeps the loaded sound.
    if (m_effect.source() != url) {
        m_effect.setSource(url);
    }
}

void QSoundEffectToneOutput::warmUp()
{
    useFile(QString::fromUtf16(toneFileName));
}

ToneStart QSoundEffectToneOutput::sndPlaySoundA(const QString &name, unsigned)
{
    useFile(name);
    m_effect.play();
    return ToneStart::heardAt(m_clock.now());
}

} // namespace ubrin::bench
