/*
 * Checks the plain value codec against fixed byte strings. Each golden case must encode to exactly
 * its bytes, and its decoded value must re-encode to the same bytes. Malformed inputs and inputs
 * nested too deeply must fail to decode. Empty input is tested on its own as the encoding of the
 * empty value. The golden cases reach the test through a parameterized suite that names each
 * instance after the case's name field.
 */
#include "plugins/codec/plain_message_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vplugins::DecodePlainValue;
using vplugins::EncodePlainValue;
using vplugins::PlainList;
using vplugins::PlainMap;
using vplugins::PlainValue;

// Reads two hex digits at a time. A trailing odd digit is dropped, and a pair that is not hex
// makes std::stoi throw, which fails the test. For "00ff" the result is {0x00, 0xFF}.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

struct GoldenCase {
    const char* name;
    PlainValue value;
    // Written by QDataStream (version Qt_6_4) << QVariant with Qt 6.4 on Debian 12, the
    // engine's codec.
    const char* hex;
};

class GoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, EncodesAsQtAndDecodesBack) {
    const GoldenCase& c = GetParam();
    // Only the encoder's output is compared here, so this check needs no equality on PlainValue.
    EXPECT_EQ(EncodePlainValue(c.value), FromHex(c.hex));
    const std::vector<uint8_t> bytes = FromHex(c.hex);
    const auto decoded = DecodePlainValue(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    // The round trip is checked by re-encoding the decoded value rather than comparing values, so
    // a decoder that loses anything the encoder writes shows up as a byte mismatch.
    EXPECT_EQ(EncodePlainValue(*decoded), bytes);
}

// Builds the map case from two text entries, so its expected bytes also cover text values nested
// inside a map.
PlainMap LaunchMap() {
    PlainMap map;
    map[u"method"] = PlainValue{std::u16string(u"canLaunch")};
    map[u"url"] = PlainValue{std::u16string(u"https://example.org")};
    return map;
}

// The last argument names each instance after its case, so a failure reports a name such as
// Qt64/GoldenTest.EncodesAsQtAndDecodesBack/arabic.
INSTANTIATE_TEST_SUITE_P(
    Qt64, GoldenTest,
    testing::Values(
        GoldenCase{"bool", PlainValue{true}, "000000010001"},
        GoldenCase{"int", PlainValue{std::int32_t{-2}}, "0000000200fffffffe"},
        GoldenCase{"longlong", PlainValue{std::int64_t{1} << 40}, "00000004000000010000000000"},
        GoldenCase{"double", PlainValue{1.5}, "00000006003ff8000000000000"},
        GoldenCase{"arabic", PlainValue{std::u16string(u"مخيم")},
                   "0000000a00000000080645062e064a0645"},
        GoldenCase{"empty", PlainValue{std::u16string()}, "0000000a0000000000"},
        GoldenCase{"map", PlainValue{LaunchMap()},
                   "0000000800000000020000000c006d006500740068006f00640000000a000000001200630061"
                   "006e004c00610075006e006300680000000600750072006c0000000a00000000260068007400"
                   "7400700073003a002f002f006500780061006d0070006c0065002e006f00720067"},
        GoldenCase{
            "list",
            PlainValue{PlainList{PlainValue{std::int32_t{1}}, PlainValue{std::u16string(u"x")}}},
            "0000000900000000020000000200000000010000000a00000000020078"}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// Zero bytes, even behind a null pointer, decode to the monostate value, and that value encodes
// back to zero bytes, so the empty case round-trips like the golden ones.
TEST(PlainMessageCodecTest, NoBytesAreNoValue) {
    const auto decoded = DecodePlainValue(nullptr, 0);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(decoded->value));
    EXPECT_TRUE(EncodePlainValue(PlainValue{}).empty());
}

TEST(PlainMessageCodecTest, RefusesBytesThatAreNotOneValue) {
    const char* cases[] = {
        "0000000100",                    // bool without its byte
        "00000001000100",                // a byte left over
        "0000000a0000000003006100",      // odd text length
        "0000000a00000000ff00610062",    // text longer than the bytes
        "0000000c0000000000",            // a kind plugins do not use (byte array)
        "0000000900ffffffff",            // a list count far beyond the bytes
        "0000000800000000010000000200",  // map entry cut short
    };
    // The input is streamed after the expectation, so a failure names the hex that was wrongly
    // accepted.
    for (const char* hex : cases) {
        const std::vector<uint8_t> bytes = FromHex(hex);
        EXPECT_FALSE(DecodePlainValue(bytes.data(), bytes.size()).has_value()) << hex;
    }
}

// Wraps one bool in 100 single-item lists. The decoder must refuse this depth, so it needs a
// nesting limit below 101 levels.
TEST(PlainMessageCodecTest, RefusesNestingBeyondAnyMessage) {
    std::string hex;
    for (int i = 0; i < 100; ++i) {
        hex += "000000090000000001";  // a list holding one item
    }
    hex += "000000010001";
    const std::vector<uint8_t> bytes = FromHex(hex);
    EXPECT_FALSE(DecodePlainValue(bytes.data(), bytes.size()).has_value());
}

}  // namespace
