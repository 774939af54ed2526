#pragma once
// The About window: the name and version, what the program does, and the author's contacts.

#include <functional>

#include "platform/controls.h"
#include "platform/form.h"

namespace skorvane::app {

// A label that opens an address when clicked: hand cursor, blue, underlined.
class TLinkLabel : public vcl::TLabel {
  public:
    TLinkLabel(QWidget* parent, int left, int top, const QString& caption,
               std::function<void()> onClick);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> onClick_;
};

class TfrmAbout : public vcl::TForm {
  public:
    // The author's contacts, shown as they stand; each link opens the text it shows.
    static constexpr const char* kAuthor = "Автор: Иван Примеров";
    static constexpr const char* kWebPage = "http://www.example.org/";
    static constexpr const char* kMail1 = "author@example.org";
    static constexpr const char* kMail2 = "skorvane@example.org";
    static constexpr const char* kMessenger = "123456789";

    TfrmAbout();

    vcl::TGroupBox* GroupBox1;
    vcl::TButton* cmsClose;
    vcl::TPanel* Panel1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    TLinkLabel* Label4;
    TLinkLabel* Label5;
    TLinkLabel* Label6;
    vcl::TLabel* Label7;
    vcl::TLabel* Label8;
    vcl::TImage* Image1;
    vcl::TLabel* Label9;
    vcl::TLabel* Label10;

    void cmsCloseClick(QObject* sender);
    void Label4Click(QObject* sender);
    void Label5Click(QObject* sender);
    void Label6Click(QObject* sender);

  private:
    void CreateTexts();
    void CreateContacts();
};

// The application's About window, created hidden at start-up.
inline TfrmAbout* frmAbout = nullptr;

}  // namespace skorvane::app
