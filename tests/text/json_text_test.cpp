#include "text/json_text.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Every JSON line the programs print goes through json_quote: whatever bytes
// a server, a file name or a ledger row holds, the result is one valid JSON
// string.
TEST(JsonQuote, EscapesWhatJsonForbidsAndReplacesBrokenUtf8) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "abc", "\"abc\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"named controls", "\r\n\t", "\"\\r\\n\\t\""},
        {"other controls", std::string("\x01\x1f\x7f\0", 4), "\"\\u0001\\u001f\\u007f\\u0000\""},
        {"valid multi-byte", "雷神 €𝄞", "\"雷神 €𝄞\""},
        {"stray continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"lead byte cut short at the end", "a\xE9\x9B", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"lead byte before ASCII", "\xE9z", "\"\xEF\xBF\xBDz\""},
        {"overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"GBK bytes", "\xC0\xD7\xC9\xF1", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) EXPECT_EQ(json_quote(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace quillet
