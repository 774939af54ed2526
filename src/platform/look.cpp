#include "platform/look.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleFactory>

namespace skorvane::vcl {

void ApplyClassicLook(QApplication& app) {
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) app.setStyle(style);
    app.setPalette(app.style()->standardPalette());
    // Liberation Sans has Arial's metrics, close to the 8-point sans serif of the layout.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    app.setFont(font);
}

namespace {

class HourglassCursor : public BusyCursor {
  public:
    void ShowBusy() override { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    void Restore() override { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

BusyCursor& Hourglass() {
    static HourglassCursor cursor;
    return cursor;
}

}  // namespace skorvane::vcl
