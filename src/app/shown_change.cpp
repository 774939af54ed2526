#include "app/shown_change.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/text/code_page.h"
#include "platform/local_bytes.h"

namespace skorvane::app {
namespace {

// The characters of some text as shown, one string each: a mark, a tab's spaces or one
// character (a surrogate pair whole).
using Glyphs = std::vector<QString>;

const QString kEllipsis = QStringLiteral("…");

Glyphs GlyphsOf(std::string_view bytes) {
    const QString text = vcl::FromLocalBytes(std::string(bytes));
    Glyphs glyphs;
    glyphs.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            glyphs.push_back(QStringLiteral("\\r\\n"));
            i += 2;
        } else if (c == QLatin1Char('\r')) {
            glyphs.push_back(QStringLiteral("\\r"));
            ++i;
        } else if (c == QLatin1Char('\n')) {
            glyphs.push_back(QStringLiteral("\\n"));
            ++i;
        } else if (c == QLatin1Char('\t')) {
            glyphs.push_back(QStringLiteral("    "));
            ++i;
        } else {
            const qsizetype n =
                c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            glyphs.push_back(text.mid(i, n));
            i += n;
        }
    }
    return glyphs;
}

int Columns(const Glyphs& glyphs) {
    int columns = 0;
    for (const QString& g : glyphs) columns += static_cast<int>(g.size());
    return columns;
}

// The glyphs from the start that fit in `columns`.
QString Front(const Glyphs& glyphs, int columns) {
    QString shown;
    for (const QString& g : glyphs) {
        if (shown.size() + g.size() > columns) break;
        shown += g;
    }
    return shown;
}

// The glyphs up to the end that fit in `columns`.
QString Back(const Glyphs& glyphs, int columns) {
    qsizetype length = 0;
    auto from = glyphs.end();
    while (from != glyphs.begin() && length + (from - 1)->size() <= columns) {
        --from;
        length += from->size();
    }
    QString shown;
    for (auto g = from; g != glyphs.end(); ++g) shown += *g;
    return shown;
}

// The bytes taken or put, decoded: whole where they are short, else only as much of their
// start and of their end as a line could show (a match may be megabytes long).
struct Part {
    Glyphs front, back;
    bool whole = true;
};

Part PartOf(std::string_view bytes, int columns) {
    // A character takes four bytes at most, a mark (CR LF) two.
    const std::size_t room = 4 * static_cast<std::size_t>(columns) + 4;
    if (bytes.size() <= 2 * room) return {GlyphsOf(bytes), {}, true};
    std::size_t frontEnd = room;
    while (frontEnd > 0 && CutsUtf8Sequence(bytes, frontEnd)) --frontEnd;
    std::size_t backStart = bytes.size() - room;
    while (backStart < bytes.size() && CutsUtf8Sequence(bytes, backStart)) ++backStart;
    return {GlyphsOf(bytes.substr(0, frontEnd)), GlyphsOf(bytes.substr(backStart)), false};
}

// The part in at most `room` columns: whole, or its start and its end around "…".
QString Fitted(const Part& part, int room) {
    if (part.whole && Columns(part.front) <= room) return Front(part.front, room);
    const int head = (room - 1) / 2;
    const Glyphs& end = part.whole ? part.front : part.back;
    return Front(part.front, head) + kEllipsis + Back(end, room - 1 - head);
}

// The room the text after the change keeps at least, where it has that much.
constexpr int kTailShown = 10;

ShownLine LineOf(const QString& lead, const Part& part, const Glyphs& tail, bool tailCut,
                 int columns) {
    ShownLine line;
    line.text = lead;
    line.changeFrom = line.text.size();
    const int tailColumns = Columns(tail);
    const int room = std::max(columns - static_cast<int>(lead.size()) -
                                  std::min(kTailShown, tailColumns + (tailCut ? 1 : 0)),
                              columns / 2);
    line.text += Fitted(part, room);
    line.changeTo = line.text.size();
    const int rest = columns - static_cast<int>(line.text.size());
    if (!tailCut && tailColumns <= rest) {
        line.text += Front(tail, rest);
    } else if (rest > 0) {
        line.text += Front(tail, rest - 1) + kEllipsis;
    }
    return line;
}

// The room of the text before the change, the same in both lines: what the longer line
// leaves of the width, or where that is too little, a few characters before the change.
int LeadRoom(const Part& taken, const Part& put, const Glyphs& tail, bool tailCut, int columns) {
    const auto width = [](const Part& part) {
        return part.whole ? Columns(part.front) : std::numeric_limits<int>::max() / 4;
    };
    const int spare =
        columns - std::max(width(taken), width(put)) - Columns(tail) - (tailCut ? 1 : 0);
    return std::max(spare, std::min(20, columns / 4));
}

}  // namespace

ShownChange ShowChange(const ChangeView& view, int columns) {
    columns = std::max(columns, 12);
    const Part taken = PartOf(view.taken, columns), put = PartOf(view.put, columns);
    const Glyphs lead = GlyphsOf(view.lead), tail = GlyphsOf(view.tail);
    const int leadRoom = LeadRoom(taken, put, tail, view.tailCut, columns);
    const QString shownLead = view.leadCut || Columns(lead) > leadRoom
                                  ? kEllipsis + Back(lead, leadRoom - 1)
                                  : Front(lead, leadRoom);
    return {LineOf(shownLead, taken, tail, view.tailCut, columns),
            LineOf(shownLead, put, tail, view.tailCut, columns)};
}

}  // namespace skorvane::app
