/*
 * Builds the About window: a group box holding a gray panel, with labels for the program's name,
 * version and description, three link labels, an image, a plain label and a close button. The
 * constructor makes the panel first, then fills it through CreateTexts and CreateContacts. A
 * TLinkLabel keeps a callback and runs it when the left button is released over it. The form's
 * link handlers pass the web page, or a mail address with a "mailto:" prefix, to the platform
 * services, which open it.
 */
#include "app/about.h"

#include <QMouseEvent>

#include "app/flower_xpm.h"
#include "core/version.h"
#include "platform/error_box.h"

namespace skorvane::app {
namespace {

const QColor kGray(128, 128, 128);

}  // namespace

TLinkLabel::TLinkLabel(QWidget* parent, int left, int top, const QString& caption,
                       std::function<void()> onClick)
    : TLabel(parent, left, top, caption), onClick_(std::move(onClick)) {
    // Styled as a link: hand cursor, underlined font and blue text. The Window color is painted
    // only because auto-fill is on, so the label's background matches the gray panel.
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    palette.setColor(QPalette::Window, kGray);
    setPalette(palette);
    setAutoFillBackground(true);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    TLabel::mouseReleaseEvent(event);
    // Only a left-button release inside the label's own rectangle counts, so pressing and then
    // dragging off the label does not trigger it. The event position is in the label's
    // coordinates, as rect() is.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // An empty callback is skipped rather than called.
        if (onClick_) onClick_();
    }
}

TfrmAbout::TfrmAbout() : TForm(QStringLiteral("About"), 353, 217) {
    GroupBox1 = new vcl::TGroupBox(this, {0, 0, 353, 177}, QStringLiteral("О:"));
    Panel1 = new vcl::TPanel(GroupBox1, {8, 13, 337, 156}, kGray);
    // Both helpers parent their controls to Panel1, so the panel must exist before they run.
    CreateTexts();
    CreateContacts();
    cmsClose = new vcl::TButton(this, {272, 184, 75, 25}, QStringLiteral("Закрыть"));
    // The lambda passes the button as the sender, since every click handler of this form takes
    // one.
    connect(cmsClose, &QPushButton::clicked, this,
            vcl::Handler([this] { cmsCloseClick(cmsClose); }));
    // Gives the close button the keyboard focus when the window opens.
    cmsClose->setFocus();
}

void TfrmAbout::CreateTexts() {
    Label1 = new vcl::TLabel(
        Panel1, 8, 8, QStringLiteral("Quendrel ::: Skorvane, v ") + QString::fromLatin1(kVersion));
    Label2 = new vcl::TLabel(
        Panel1, 8, 24, QStringLiteral("Программа для массовой замены текста в текстовых файлах."));
    Label10 = new vcl::TLabel(Panel1, 8, 37,
                              QStringLiteral("Эта версия программы ЧУВСТВИТЕЛЬНА к регистру!!!"));
    Label3 = new vcl::TLabel(Panel1, 8, 57, QString::fromUtf8(kAuthor));
    Label7 = new vcl::TLabel(Panel1, 24, 71, QStringLiteral("Заходите:"));
    Label8 = new vcl::TLabel(Panel1, 24, 103, QStringLiteral("Пишите:"));
}

void TfrmAbout::CreateContacts() {
    Label4 = new TLinkLabel(Panel1, 48, 87, QString::fromLatin1(kWebPage),
                            vcl::Handler([this] { Label4Click(Label4); }));
    Label5 = new TLinkLabel(Panel1, 48, 119, QString::fromLatin1(kMail1),
                            vcl::Handler([this] { Label5Click(Label5); }));
    Label6 = new TLinkLabel(Panel1, 48, 135, QString::fromLatin1(kMail2),
                            vcl::Handler([this] { Label6Click(Label6); }));
    Image1 = new vcl::TImage(Panel1, 258, 134, QImage(kFlowerXpm));
    Label9 = new vcl::TLabel(Panel1, 278, 135, QString::fromLatin1(kMessenger));
}

void TfrmAbout::cmsCloseClick(QObject*) {
    // Closes the window that frmAbout points to, not `this`, so frmAbout must already be set to
    // this form when the button is clicked.
    frmAbout->close();
}

void TfrmAbout::Label4Click(QObject*) {
    // Opens exactly the text the label shows.
    vcl::TheServices().openAddress(QString::fromLatin1(kWebPage));  // the result is ignored
}

void TfrmAbout::Label5Click(QObject*) {
    // The "mailto:" prefix turns the shown address into one that the desktop hands to a mail
    // program; the mail handler for the other label does the same.
    vcl::TheServices().openAddress(QStringLiteral("mailto:") + QString::fromLatin1(kMail1));
}

void TfrmAbout::Label6Click(QObject*) {
    vcl::TheServices().openAddress(QStringLiteral("mailto:") + QString::fromLatin1(kMail2));
}

}  // namespace skorvane::app
