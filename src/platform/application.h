#pragma once
// The application object: its title, its main form, the message loop, and the one place
// where errors that leave event handlers are caught and handed to the error box.

#include <QApplication>
#include <QString>
#include <QTranslator>

namespace skorvane::vcl {

class TForm;

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    void SetTitle(const QString& title) { title_ = title; }
    const QString& Title() const { return title_; }

    // The first form created becomes the main form; closing it ends the application.
    TForm* MainForm() const { return mainForm_; }
    void FormCreated(TForm* form);
    void FormDestroyed(TForm* form);

    // Shows the main form and runs the message loop until a terminate request; returns the
    // exit code.
    int Run();
    // Asks the message loop to end once the current message is handled.
    void Terminate();

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    QTranslator qtTexts_;  // Qt's own texts in the program's Russian
    QString title_;
    TForm* mainForm_ = nullptr;
};

TApplication* Application();
// The application title, or empty where there is no application object.
QString ApplicationTitle();

}  // namespace skorvane::vcl
