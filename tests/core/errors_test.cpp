/*
 * Tests how error text is shaped for display: ErrorBoxText appends a final period depending on the
 * message's last byte, and FormatMessage puts its argument where the %s marker stands.
 */
#include <gtest/gtest.h>

#include "core/errors.h"

namespace skorvane {
namespace {

// A period follows only when the last byte sorts above '.' (0x2E): '/', digits, '?', letters and
// bytes above 0x7F get one, while '.', ')', '!', ' ' and '-' do not, and an empty message stays
// empty.
TEST(ErrorBoxText, AppendsAPeriodOnlyAfterBytesThatSortAfterIt) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Cannot open file C:\\a.txt", "Cannot open file C:\\a.txt."},  // a letter
        {"Stream write error", "Stream write error."},
        {"Done.", "Done."},
        {"(see above)", "(see above)"},
        {"really?", "really?."},
        {"path/", "path/."},
        {"count 7", "count 7."},
        {"stop!", "stop!"},
        {"trailing ", "trailing "},
        {"dash-", "dash-"},
        {"Ошибка", "Ошибка."},  // the last byte of a Cyrillic letter is above 0x7F
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(ErrorMessages, PutTheArgumentInPlaceOfTheMarker) {
    EXPECT_EQ(FormatMessage("Cannot open file %s", "/a b/c"), "Cannot open file /a b/c");
    // The argument "%s" comes out literally, so a marker inside the argument is never expanded a
    // second time.
    EXPECT_EQ(FormatMessage("Invalid file name - %s", "%s"), "Invalid file name - %s");
}

}  // namespace
}  // namespace skorvane
