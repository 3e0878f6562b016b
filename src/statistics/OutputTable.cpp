// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputTable.h"

#include "CellNavigator.h"
#include "DesignFonts.h"
#include "StatsReport.h"

#include <QGridLayout>
#include <QLabel>

namespace ubrin {

namespace {

/// A column: the key of its widgets' names and its heading.
struct Column
{
    QString key;
    QString heading;
};

const QList<Column> &columns()
{
    static const QList<Column> all{
        {QStringLiteral("essais"), QStringLiteral("Essais")},
        {QStringLiteral("chronometrees"), QStringLiteral("Réactions chronométrées")},
        {QStringLiteral("mediane"), QStringLiteral("Médiane")},
        {QStringLiteral("fauxDeparts"), QStringLiteral("Faux départs")},
        {QStringLiteral("tempsDepasses"), QStringLiteral("Temps dépassés")},
        {QStringLiteral("inattentions"), QStringLiteral("Inattentions")},
        {QStringLiteral("delai"), QStringLiteral("Délai annoncé (médiane)")},
        {QStringLiteral("correction"), QStringLiteral("Correction")},
    };
    return all;
}

/// A cell's text and the n it is taken over (empty for a count).
struct Cell
{
    QString text;
    QString n;
};

QList<Cell> cellsOf(const history::OutputFigures &output, const QLocale &locale)
{
    const history::Figures &f = output.figures;
    const auto count = [](qsizetype n) { return QString::number(n); };
    return {
        {count(f.attempts()), {}},
        {count(f.timed()), {}},
        {history::formatMs(f.median, locale), count(f.timed())},
        {count(f.falseStarts()), {}},
        {count(f.timeouts), {}},
        {count(f.lapses()), {}},
        {history::reportedDelayText(output, locale), count(output.reportedCount)},
        {history::correctionText(output, locale), {}},
    };
}

/// The name with a place to break after each dot, dash and underscore: a device's name is one
/// long word ("alsa_output.pci-0000_00_1f.3.analog-stereo").
QString breakable(QString name)
{
    for (const QChar mark : {u'.', u'_', u'-'}) {
        name.replace(mark, QString(mark) + QChar(0x200B));
    }
    return name;
}

} // namespace

OutputTable::OutputTable(QWidget *parent) : QGroupBox(QStringLiteral("Par sortie son"), parent)
{
    setObjectName(QStringLiteral("sorties"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(1);
    QFont bold = windowFont();
    bold.setBold(true);
    for (qsizetype c = 0; c < columns().size(); ++c) {
        auto *heading = new QLabel(columns()[c].heading, this);
        heading->setFont(bold);
        heading->setWordWrap(true);
        heading->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        grid->addWidget(heading, 0, int(c) + 1);
    }
    // Rows made once and hidden when unused: the navigator passes over hidden cells.
    for (qsizetype row = 0; row < mostRows; ++row) {
        auto *name = new QLabel(this);
        name->setObjectName(QStringLiteral("sortie_%1_nom").arg(row));
        name->setWordWrap(true);
        name->setMaximumWidth(name->fontMetrics().horizontalAdvance(u'x') * 28);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(name, int(row) + 1, 0);
        m_names.append(name);
        QList<QLabel *> cells;
        for (qsizetype c = 0; c < columns().size(); ++c) {
            auto *cell = new QLabel(this);
            cell->setObjectName(QStringLiteral("sortie_%1_%2").arg(row).arg(columns()[c].key));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(cell, int(row) + 1, int(c) + 1);
            cells.append(cell);
        }
        m_cells.append(cells);
    }
    new CellNavigator(m_cells, this);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("sorties_note"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    grid->addWidget(m_note, int(mostRows) + 1, 0, 1, grid->columnCount());
    grid->setColumnStretch(0, 1);
}

void OutputTable::showOutputs(const std::vector<history::OutputFigures> &outputs,
                              const QLocale &locale)
{
    const auto shown = std::min<qsizetype>(mostRows, qsizetype(outputs.size()));
    for (qsizetype row = 0; row < mostRows; ++row) {
        const bool used = row < shown;
        m_names[row]->setVisible(used);
        for (QLabel *cell : m_cells[row]) {
            cell->setVisible(used);
        }
        if (!used) {
            continue;
        }
        const history::OutputFigures &output = outputs[std::size_t(row)];
        const QString label = history::outputLabel(output);
        m_names[row]->setText(breakable(label));
        m_names[row]->setAccessibleName(label);
        const QList<Cell> cells = cellsOf(output, locale);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            QLabel *cell = m_cells[row][c];
            cell->setText(cells[c].text);
            // Column, device, value and n in one, as a screen reader says a cell it reaches.
            cell->setAccessibleName(
                columns()[c].heading + QStringLiteral(", ") + label + QStringLiteral(" : ") +
                cells[c].text +
                (cells[c].n.isEmpty() ? QString() : QStringLiteral(", n = ") + cells[c].n));
        }
    }
    QString note;
    if (outputs.empty()) {
        note = QStringLiteral("Aucun essai dans la période.");
    } else {
        note = QStringLiteral("La sortie telle que l'historique la nomme ; le délai annoncé par "
                              "le serveur son et la correction ajoutée au début du bip, en ms.");
        if (qsizetype(outputs.size()) > shown) {
            note += QStringLiteral(" Et %1 autres sorties : ubrin-test --stats les donne toutes.")
                        .arg(qsizetype(outputs.size()) - shown);
        }
    }
    m_note->setText(note);
}

} // namespace ubrin
