#pragma once
// What assistive technology (a screen reader) learns of a text box and may do with it: its
// text, cursor and selection, where each character stands, and edits.

#include <QAccessibleWidget>
#include <functional>

namespace skorvane::vcl {

class TMemo;

// Where the text boxes' events go: to the desktop's screen reader, or to a recorder put in
// its place. Nothing is made of an edit while neither listens.
class TextBoxEvents {
  public:
    static bool Listened();
    static void Send(QAccessibleEvent& event);
    // Takes every event in place of the screen reader; an empty one gives them back.
    static void Record(std::function<void(const QAccessibleEvent&)> recorder);
};

class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
  public:
    explicit TextBoxAccessible(TMemo* box);
    // Makes every text box answer with one of these.
    static void Register();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;

    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;

    void deleteText(int start, int end) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start, int end, const QString& text) override;

  private:
    TMemo* Box() const;
};

}  // namespace skorvane::vcl
