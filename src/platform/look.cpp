#include "platform/look.h"

#include <QApplication>
#include <QFont>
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

}  // namespace skorvane::vcl
