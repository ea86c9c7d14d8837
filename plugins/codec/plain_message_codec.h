#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The engine's standard message codec (a QVariant in QDataStream's Qt 6.4 format) for plugins
// built without Qt, limited to the kinds plugin messages use: none, bool, 32- and 64-bit
// integers, double, text, list and text-keyed map.
namespace vplugins {

struct PlainValue;
using PlainList = std::vector<PlainValue>;
using PlainMap = std::map<std::u16string, PlainValue>;

struct PlainValue {
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::u16string,
                 PlainList, PlainMap>
        value;

    const std::u16string* text() const { return std::get_if<std::u16string>(&value); }
    const PlainMap* map() const { return std::get_if<PlainMap>(&value); }
    // The map's entry, or null when this is not a map or has no such key.
    const PlainValue* find(const std::u16string& key) const;
};

// No value encodes to no bytes.
std::vector<std::uint8_t> EncodePlainValue(const PlainValue& value);
// No bytes decode to no value; bytes that are not exactly one value of a known kind give nullopt.
std::optional<PlainValue> DecodePlainValue(const std::uint8_t* bytes, std::size_t size);

}  // namespace vplugins
