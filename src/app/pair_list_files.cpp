/*
 * Imports and exports the list window's rows as CSV through the platform's file dialogs,
 * remembering the folder of the last file chosen under one settings key. Import reads the whole
 * file, rejects NUL bytes, takes UTF-8 as it is or else decodes it through the chosen code page,
 * and parses the text with ReadPairList. Export writes WritePairList's text through a save batch
 * that is flushed before returning. Both convert the dialog's path to local bytes for the file
 * calls.
 */
#include "app/pair_list_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <cstring>

#include "app/code_page_menu.h"
#include "app/settings.h"
#include "core/disk/loaded_file.h"
#include "core/disk/save_file.h"
#include "core/errors.h"
#include "core/replace/pair_list.h"
#include "core/text/code_page.h"
#include "platform/local_bytes.h"
#include "platform/services.h"

namespace skorvane::app {
namespace {

constexpr const char* kFolderKey = "pairList/folder";

QString LastFolder() {
    // Falls back to the home folder until a file has been chosen.
    return ProgramSettings().value(kFolderKey, QDir::homePath()).toString();
}

void RememberFolderOf(const QString& path) {
    QSettings settings = ProgramSettings();
    settings.setValue(kFolderKey, QFileInfo(path).absolutePath());
    settings.sync();
}

vcl::FileDialogContent DialogFor(QWidget* window, const QString& caption) {
    return {window, caption, LastFolder(), QStringLiteral("Файлы CSV (*.csv);;Все файлы (*)")};
}

// The text of the file in UTF-8: a NUL byte in it, or bytes that are neither UTF-8 nor in
// the code page, are errors.
std::string TextOfFile(const std::string& path) {
    const ByteBuffer bytes = ReadWholeFile(path);
    // The size test keeps memchr from being given an empty buffer.
    if (bytes.size() > 0 && std::memchr(bytes.data(), 0, bytes.size())) {
        throw EInvalidOperation(FormatMessage(kTextHoldsNul, path));
    }
    std::string text(bytes.view());
    if (IsValidUtf8(text)) return text;
    const std::string page = PageForReading(ChosenCodePage());
    // An empty page from PageForReading is treated like a failed conversion: the file is reported
    // as not in the code page.
    std::optional<std::string> decoded = page.empty() ? std::nullopt : ToUtf8(text, page);
    if (!decoded) throw EInvalidOperation(FormatMessage(kNotInCodePage, path));
    return std::move(*decoded);
}

}  // namespace

std::optional<ReplaceList> ImportPairList(QWidget* window) {
    const QString path =
        vcl::TheServices().openFileName(DialogFor(window, QStringLiteral("Импорт списка замен")));
    // An empty path means the dialog was cancelled; the folder is remembered only when a file is
    // chosen.
    if (path.isEmpty()) return std::nullopt;
    RememberFolderOf(path);
    PairListReading reading = ReadPairList(TextOfFile(vcl::ToLocalBytes(path)));
    // Parse errors become EInvalidOperation, with PairListErrorText's words.
    if (reading.error) throw EInvalidOperation(PairListErrorText(*reading.error));
    return std::move(reading.list);
}

bool ExportPairList(QWidget* window, const ReplaceList& list) {
    QString path =
        vcl::TheServices().saveFileName(DialogFor(window, QStringLiteral("Экспорт списка замен")));
    if (path.isEmpty()) return false;
    RememberFolderOf(path);
    const std::string csv = WritePairList(list);
    SaveBatch batch;
    SaveToPath(vcl::ToLocalBytes(path), BytesSource(csv), batch);
    // The batch is flushed before true is returned, so an error in writing is thrown to the
    // caller.
    batch.Flush();
    return true;
}

}  // namespace skorvane::app
