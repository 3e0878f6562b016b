// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormWindow.h"
#include "OutputFigures.h"

#include <QPointer>

#include <vector>

namespace ubrin {

class OutputTable;

/// "Par sortie son": the figures of the period shown in Statistiques for each output device the
/// beep went through, in a window of its own over it, so that the Statistiques window keeps its
/// layout. The Statistiques window stays disabled while it is loaded; the keyboard starts on the
/// table's first cell.
class FormSortiesStatistiques : public FormWindow
{
    Q_OBJECT
public:
    /// statistics is disabled while this window is loaded, and the window it is centred on;
    /// periodName names the period the figures are of.
    FormSortiesStatistiques(QWidget *statistics, const QString &periodName,
                            const std::vector<history::OutputFigures> &outputs);

    void Form_Load() override;
    void Form_Unload() override;

    OutputTable *table() const { return m_table; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<QWidget> m_statistics;
    OutputTable *m_table = nullptr;
};

} // namespace ubrin
