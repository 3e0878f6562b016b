// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormWindow.h"
#include "OutputCalibration.h"
#include "OutputCorrections.h"
#include "ToneOutput.h"

#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;

namespace ubrin {

class Announcer;

/// The "Sortie son" window: the device the beep goes to, the delay the server reports for it
/// and the correction in force, with what a calibration can and cannot know. "Calibrer…" runs
/// the calibration on a thread of its own (the window stays responsive, the main window stays
/// disabled, so that no test plays meanwhile), shows the result, and keeps it only on "Garder".
class FormSortieSon : public FormWindow
{
    Q_OBJECT

public:
    /// mainWindow is disabled while this window is loaded. output and corrections outlive it.
    FormSortieSon(QWidget *mainWindow, ToneOutput &output, OutputCorrections &corrections,
                  CalibrationPlan plan);

    void Form_Load() override;
    void Form_Unload() override;

    /// Starts a calibration; its result shows when it is over.
    void calibrate();
    /// Keeps the result shown for its device.
    void keep();
    /// Forgets the correction of the device in use.
    void forget();
    /// Reads the device and its correction again.
    void refresh();

    bool isCalibrating() const { return m_calibrating; }
    QLabel *deviceLabel() const { return m_device; }
    QLabel *resultLabel() const { return m_result; }
    QPushButton *keepButton() const { return m_keep; }

Q_SIGNALS:
    /// A calibration is over and its result shown.
    void calibrated();

protected:
    bool acceptsClose() override { return !m_calibrating; }

private:
    void showOutcome(const CalibrationOutcome &outcome);
    void say(const QString &text);

    QPointer<QWidget> m_mainWindow;
    ToneOutput &m_output;
    OutputCorrections &m_corrections;
    const CalibrationPlan m_plan;
    std::optional<CalibrationOutcome> m_outcome;
    bool m_calibrating = false;

    QLabel *m_device = nullptr;
    QLabel *m_delay = nullptr;
    QLabel *m_correction = nullptr;
    QLabel *m_result = nullptr;
    QPushButton *m_calibrate = nullptr;
    QPushButton *m_keep = nullptr;
    QPushButton *m_forget = nullptr;
    QPushButton *m_close = nullptr;
    Announcer *m_announcer = nullptr;
};

/// What a calibration measures and what it cannot know, as the window and the README say it.
QString calibrationLimits();

} // namespace ubrin
