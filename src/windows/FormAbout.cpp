// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormAbout.h"

#include "BuildSettings.h"
#include "ClickHandler.h"
#include "DesignFonts.h"
#include "KeyActivation.h"
#include "MessageBox.h"
#include "ProgramIcon.h"
#include "SetWindowPos.h"
#include "SystemColors.h"
#include "Twips.h"
#include "texts/CentredText.h"
#include "texts/VersionHistory.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace ubrin {

namespace {

const QString caption = QStringLiteral(" à Propos d' Ubrin Test");
const QString revealTip = QStringLiteral("click to VERSION HISTORY");
const QString scrollTip = QStringLiteral("Click to  scroll ON/OFF Version History");
const QString description = QStringLiteral(
    "Test Reflex au un millième de seconde avec sauvegarde des 5 meilleurs scores .");
const QString disclaimer =
    QStringLiteral("Attention : copie et diffusion libres.\nPour toute question, écrivez à :");

// At 15 twips a pixel the client area is 182 × 208 pixels.
constexpr int clientWidthTwips = 2730;
constexpr int clientHeightTwips = 3120;

// Makes a top-aligned, word-wrapped label, named so that it can be found by object name. Plain
// text keeps characters such as < or & in the configured address from being read as markup.
QLabel *centredLabel(const QString &text, QWidget *parent, const char16_t *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf16(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

} // namespace

FormAbout::FormAbout(QWidget *mainWindow, UrlOpener openUrl, const QString &address)
    : FormWindow(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_mainWindow(mainWindow), m_openUrl(std::move(openUrl)), m_address(address)
{
    // A dialog rather than a plain window: X11 names the owner of dialogs and tool windows only.
    setObjectName(QStringLiteral("FormAbout"));
    setOwner(mainWindow);
    centreOnFirstShow(mainWindow);
    setWindowTitle(caption);
    setWindowIcon(programIcon());
    setFont(windowFont());
    // The size is set before the controls are built: fitAddressLabel(), run by buildTexts(), reads
    // width() as the limit for the address.
    setFixedSize(twips(clientWidthTwips), twips(clientHeightTwips));

    buildFrame();
    buildTexts();

    m_command2 = new QPushButton(QStringLiteral("OK"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setGeometry(twipsRect(720, 2695, 1335, 373));
    // Not the window's default button, but Enter presses it while it has the focus.
    m_command2->setDefault(false);
    m_command2->setAutoDefault(true);
    connect(m_command2, &QPushButton::clicked, this, &FormAbout::Command2_Click);

    buildHistory();

    // The timer is only prepared here. It starts with the first reveal, in Frame1_Click().
    m_timerDefil = new QTimer(this);
    m_timerDefil->setObjectName(QStringLiteral("TimerDefil"));
    m_timerDefil->setInterval(TimerDefilIntervalMs);
    // A coarse timer may be off by some 5 per cent; the scroll speed depends directly on the
    // ticks.
    m_timerDefil->setTimerType(Qt::PreciseTimer);
    connect(m_timerDefil, &QTimer::timeout, this, &FormAbout::TimerDefil_Timer);

    // OK first, then the reveal and the mail link.
    setTabOrder(m_command2, m_label2);
    setTabOrder(m_label2, m_label3);
    m_command2->setFocus();
}

void FormAbout::buildFrame()
{
    m_frame1 = new QGroupBox(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(twipsRect(120, 120, 2415, 855));
    m_frame1->setCursor(Qt::WhatsThisCursor);
    m_frame1->setToolTip(revealTip);
    onClick(m_frame1, this, [this] { Frame1_Click(); });

    m_image1 = new QLabel(m_frame1);
    m_image1->setObjectName(QStringLiteral("Image1_1"));
    // A square of 33 pixels; the one-pixel box border leaves 31 × 31, into which the 48-pixel
    // picture is scaled.
    m_image1->setGeometry(twipsRect(120, 225, 495, 495));
    m_image1->setFrameShape(QFrame::Box);
    m_image1->setLineWidth(1);
    m_image1->setScaledContents(true);
    m_image1->setPixmap(winePicture());
    m_image1->setCursor(Qt::WhatsThisCursor);
    m_image1->setToolTip(revealTip);
    // Its tooltip invites a click, so it reveals the history like the frame around it.
    onClick(m_image1, this, [this] { Frame1_Click(); });
    m_image1->setAccessibleName(QStringLiteral("Verre de vin rouge"));

    m_label2 = centredLabel(QStringLiteral("Ubrin Test V") + QString::fromUtf8(build::versionText),
                            m_frame1, u"Label2");
    m_label2->setGeometry(twipsRect(840, 335, 1215, 375));
    m_label2->setCursor(Qt::WhatsThisCursor);
    m_label2->setToolTip(revealTip);
    onClick(m_label2, this, [this] { Label2_Click(); });
    // The reveal, from the keyboard too.
    activateByKeyboard(
        m_label2, this, [this] { Label2_Click(); }, QAccessible::PushButton);
    m_label2->setAccessibleDescription(QStringLiteral("Afficher l'historique des versions"));
}

void FormAbout::buildTexts()
{
    m_label1 = centredLabel(description, this, u"Label1");
    m_label1->setGeometry(twipsRect(120, 1080, 2415, 615));
    onClick(m_label1, this, [this] { Label1_Click(); });

    m_disclaimer = centredLabel(disclaimer, this, u"lblDisclaimer");
    m_disclaimer->setGeometry(twipsRect(120, 1800, 2550, 585));
    // Only the text colour is fixed; the other roles still follow the desktop's palette.
    QPalette black = m_disclaimer->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    m_disclaimer->setPalette(black);

    m_label3 = centredLabel(m_address, this, u"Label3");
    // The address stays on one line, since fitAddressLabel() measures it as a single run of text.
    m_label3->setWordWrap(false);
    m_label3->setGeometry(twipsRect(600, 2400, 1575, 255));
    QFont linkFont = windowFont();
    linkFont.setUnderline(true);
    m_label3->setFont(linkFont);
    QPalette green = m_label3->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    m_label3->setPalette(green);
    m_label3->setCursor(pointingHandCursor());
    // Comes after the geometry and the underlined font are set, because it measures with that font
    // and widens that rectangle.
    fitAddressLabel();
    onClick(m_label3, this, [this] { Label3_Click(); });
    activateByKeyboard(
        m_label3, this, [this] { Label3_Click(); }, QAccessible::Link);
    // The name is the whole address, even when the label shows a shortened one.
    m_label3->setAccessibleName(m_address);
    m_label3->setAccessibleDescription(QStringLiteral("Lien : écrire au support"));
}

void FormAbout::fitAddressLabel()
{
    // The address is a setting: widen its label about its centre, up to the window's width, so
    // that a long one stays readable, and shorten it in the middle only beyond that.
    const QString &address = m_address;
    const QFontMetrics metrics(m_label3->font());
    // Two pixels are spare beside the text; the elided text below is cut to newWidth - 2 to keep
    // the same margin.
    const int needed = metrics.horizontalAdvance(address) + 2;
    QRect box = m_label3->geometry();
    if (needed <= box.width()) {
        return;
    }
    const int clientWidth = width();
    const int newWidth = std::min(needed, clientWidth);
    // The label starts at x = 40, 105 pixels wide, centre 92, in a 182-pixel window. An address
    // needing 150 gives left = 92 - 75 = 17; one needing 200 is held to 182, so left can only be
    // 0. The upper bound is never negative, as std::clamp requires, because newWidth is at most
    // clientWidth.
    const int left = std::clamp(box.center().x() - newWidth / 2, 0, clientWidth - newWidth);
    // setLeft() keeps the right edge and so changes the width; setWidth() must follow it, not
    // precede it.
    box.setLeft(left);
    box.setWidth(newWidth);
    m_label3->setGeometry(box);
    if (needed > newWidth) {
        m_label3->setText(metrics.elidedText(address, Qt::ElideMiddle, newWidth - 2));
    }
}

void FormAbout::buildHistory()
{
    m_text1 = new QTextEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setFont(msSerif(6.75));
    m_text1->setReadOnly(true);
    m_text1->setTextInteractionFlags(Qt::NoTextInteraction);
    // The focus stays on the other controls, so Enter on a focused OK still works while the
    // history is shown.
    m_text1->setFocusPolicy(Qt::NoFocus);
    // No scroll bars: the scrolling moves and resizes the whole box, not the text within it.
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = m_text1->palette();
    palette.setColor(QPalette::Base, colorWindow());
    palette.setColor(QPalette::Text, colorInactiveCaption());
    m_text1->setPalette(palette);
    m_text1->setToolTip(scrollTip);
    m_text1->viewport()->setCursor(Qt::UpArrowCursor);

    setCentredLines(*m_text1, versionHistoryLines());

    placeHistory();
    m_text1->hide();
    // The viewport covers the text area and receives its mouse events, so the click is watched
    // there, not on the QTextEdit.
    onClick(m_text1->viewport(), this, [this] { Text1_Click(); });
}

// Copies the position held by m_scroll to the widget. It must run after each step, or the box
// would not move.
void FormAbout::placeHistory()
{
    // 2775 twips: the box runs 45 twips past the right edge, as designed.
    m_text1->setGeometry(0, m_scroll.topPixels(), twips(2775), m_scroll.heightPixels());
}

QString FormAbout::supportAddress()
{
    // No length is passed, so the bytes are read up to their terminating null.
    return QString::fromUtf8(reinterpret_cast<const char *>(build::supportAddressUtf8));
}

void FormAbout::Form_Load()
{
    // The QPointer is null when no main window was given or it has since been destroyed.
    if (m_mainWindow) {
        m_mainWindow->setEnabled(false);
    }
    makeTopmost(this);
}

void FormAbout::Form_Unload()
{
    m_timerDefil->stop();
    if (m_mainWindow) {
        m_mainWindow->setEnabled(true);
    }
}

// The reveal does not reset m_scroll: a history hidden by OK reappears where it stopped. A click
// during a pause cannot leave it paused, since start() runs in any case.
void FormAbout::Frame1_Click()
{
    m_text1->show();
    // The box overlaps its sibling controls and must lie above them.
    m_text1->raise();
    m_timerDefil->start();
}

void FormAbout::Text1_Click()
{
    if (m_timerDefil->isActive()) {
        m_timerDefil->stop();
    } else {
        m_timerDefil->start();
    }
}

void FormAbout::TimerDefil_Timer()
{
    m_scroll.step();
    placeHistory();
}

void FormAbout::Command2_Click()
{
    // isHidden() tells whether the box itself was hidden, whereas isVisible() would also depend on
    // the window being shown. With the history open, the first press only puts it away and the
    // second closes the window.
    if (!m_text1->isHidden()) {
        m_text1->hide();
        m_timerDefil->stop();
        return;
    }
    if (m_mainWindow) {
        // Form_Unload() does this too; enabling a window that is already enabled changes nothing.
        m_mainWindow->setEnabled(true);
    }
    close();
}

void FormAbout::Label3_Click()
{
    const QUrl url = mailtoUrl(m_address);
    // What the mail program does next is the desktop's business. When none can start, the user
    // is told where to write instead, and nothing else changes: no window goes away.
    if (!url.isValid() || !m_openUrl || !m_openUrl(url)) {
        MsgBox(noMailProgramMessage(m_address), this);
        return;
    }
    if (m_mainWindow) {
        // Reached only once the opener has reported success. Enabling the main window again is
        // left to Form_Unload() on this path.
        m_mainWindow->showMinimized();
    }
    close();
}

} // namespace ubrin
