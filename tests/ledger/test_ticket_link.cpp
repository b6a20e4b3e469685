#include "ledger/ticket_link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace chronar {
namespace {

std::optional<std::string> none() {
    return std::nullopt;
}

TEST(TicketLink, NumberFromText) {
    const struct {
        const char* text;
        std::optional<std::string> number;
    } cases[] = {
        {"T123456", "T123456"},
        {"viz T123456 v Brixu", "T123456"},
        {"viz t123456 v Brixu", "T123456"}, // a lower-case t gives an upper-case T
        {"  4711  ", "T4711"},              // digits only, blanks around
        {"4711", "T4711"},
        {"T12 a T34", "T12"},  // the first of two
        {"t00042x", "T00042"}, // all digits of the place, leading zeros kept
        {"Test T9", "T9"},     // "Te" is no number: the next T is
        {"abcT55", "T55"},     // no word boundary needed
        {"T 123", none()},     // not directly followed by digits, and not digits only
        {"12 34", none()},     // blanks inside are not digits
        {"-12", none()},
        {"", none()},
        {"   ", none()},
        {"žádné číslo", none()},
        {"T", none()},
        {"１２３", none()}, // full-width digits are not decimal digits here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extractTicketNumber(c.text), c.number) << '"' << c.text << '"';
    }
}

TEST(TicketLink, LinkText) {
    const struct {
        const char* url;
        std::optional<std::string> text;
    } cases[] = {
        {"chronar://T12345", "T12345"},
        {"chronar:T12345", "T12345"},
        {"chronar:/T12345", "T12345"},
        {"CHRONAR://T12345/", "T12345"},
        {"Chronar://T12345#top", "T12345"},
        {"chronar://T12345?x=1", "T12345"},
        {"  chronar://T12345 \n", "T12345"},
        {"chronar://%20T7%20", "T7"},
        {"chronar://viz%20T7", "viz T7"},
        {"chronar://12345", "12345"},
        {"chronar://%C5%BE", "ž"},
        {"chronar://T1%zz", "T1%zz"}, // a broken escape keeps the text undecoded
        {"chronar://T1%C5", "T1%C5"}, // so do bytes that are not UTF-8
        {"chronar://T1%2", "T1%2"},
        {"chronar://", none()}, // nothing after the scheme
        {"chronar:", none()},
        {"chronar:///T12345", none()}, // three slashes: the text is empty
        {"chronar://%20%20", none()},  // blanks only
        {"chronar://?x=1", none()},
        {"brix://T12345", none()}, // another scheme
        {"https://chronar/T1", none()},
        {"xchronar://T1", none()},
        {"chronar", none()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chronarLinkText(c.url), c.text) << '"' << c.url << '"';
    }
}

TEST(TicketLink, LinkToNumber) {
    // What a link activates: its text through the number extraction.
    const struct {
        const char* url;
        std::optional<std::string> number;
    } cases[] = {
        {"chronar://T12345", "T12345"},
        {"chronar://12345", "T12345"},
        {"chronar://%20T7%20", "T7"},
        {"chronar://požadavek", none()},
    };
    for (const auto& c : cases) {
        const auto text = chronarLinkText(c.url);
        ASSERT_TRUE(text.has_value()) << c.url;
        EXPECT_EQ(extractTicketNumber(*text), c.number) << c.url;
    }
}

} // namespace
} // namespace chronar
