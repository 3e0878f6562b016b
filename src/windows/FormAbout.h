// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormWindow.h"
#include "MailLink.h"
#include "ReleaseNotesScroll.h"

#include <QPointer>

class QGroupBox;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;

namespace ubrin {

/// The About window: name and version, description, free-copy warning, the support address as a
/// mail link, OK. A click on the frame, the version or the description reveals the version
/// history, which scrolls up by itself; a click on it pauses or resumes the scrolling.
class FormAbout : public FormWindow
{
    Q_OBJECT
public:
    /// Asked for as 1 ms, the scroll used to run at the classic timer's 64 ticks a second, about
    /// 13 s a cycle. A true 1 ms would pass the whole history in under a second.
    static constexpr int TimerDefilIntervalMs = 16;

    /// mainWindow is disabled while this window is loaded, minimised by the mail link, and the
    /// window it is centred on. openUrl receives the mail link to address.
    explicit FormAbout(QWidget *mainWindow, UrlOpener openUrl = openMailWithDesktop,
                       const QString &address = supportAddress());

    void Form_Load() override;
    void Form_Unload() override;

    /// The three reveal clicks: show the history and scroll it.
    void Frame1_Click();
    void Label1_Click() { Frame1_Click(); }
    void Label2_Click() { Frame1_Click(); }
    /// Pauses or resumes the scrolling.
    void Text1_Click();
    /// One scroll step; each tick of TimerDefil runs it.
    void TimerDefil_Timer();
    /// OK: hides a shown history, or else closes the window.
    void Command2_Click();
    /// The mail link: opens mailto:address, minimises the main window, closes this window; when
    /// no mail program starts, says where to write instead and changes nothing else.
    void Label3_Click();

    /// The support address of this build, the setting UBRIN_SUPPORT_ADDRESS.
    static QString supportAddress();

    QGroupBox *Frame1() const { return m_frame1; }
    QLabel *Image1() const { return m_image1; }
    QLabel *Label1() const { return m_label1; }
    QLabel *Label2() const { return m_label2; }
    QLabel *lblDisclaimer() const { return m_disclaimer; }
    QLabel *Label3() const { return m_label3; }
    QPushButton *Command2() const { return m_command2; }
    QTextEdit *Text1() const { return m_text1; }
    QTimer *TimerDefil() const { return m_timerDefil; }
    /// The history box's place in the window's vertical units.
    const ReleaseNotesScroll &releaseNotesScroll() const { return m_scroll; }

protected:
private:
    void buildFrame();
    void buildTexts();
    void buildHistory();
    void fitAddressLabel();
    void placeHistory();

    QPointer<QWidget> m_mainWindow;
    UrlOpener m_openUrl;
    QString m_address;
    QGroupBox *m_frame1 = nullptr;
    QLabel *m_image1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_disclaimer = nullptr;
    QLabel *m_label3 = nullptr;
    QPushButton *m_command2 = nullptr;
    QTextEdit *m_text1 = nullptr;
    QTimer *m_timerDefil = nullptr;
    ReleaseNotesScroll m_scroll;
};

} // namespace ubrin
