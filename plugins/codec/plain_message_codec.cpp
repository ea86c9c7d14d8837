/*
 * Encodes a PlainValue tree as big-endian bytes and decodes them back, refusing any input that
 * does not parse exactly to its end. Each value is a 4-byte type id from TypeId and a null-flag
 * byte (written as 0), followed by its payload: one byte, 4 or 8 bytes, a length-prefixed UTF-16
 * string, or a count followed by items or by key/value pairs. Writer appends to a vector it hands
 * over through take(). Reader walks a borrowed buffer whose position never passes its size, and
 * reports any shortfall as false rather than throwing. An empty PlainValue encodes to no bytes,
 * and decoding no bytes gives an empty PlainValue.
 */
#include "plugins/codec/plain_message_codec.h"

#include <cstring>

namespace vplugins {

namespace {

// QMetaType ids of Qt 6.
enum TypeId : std::uint32_t {
    kBool = 1,
    kInt = 2,
    kLongLong = 4,
    kDouble = 6,
    kVariantMap = 8,
    kVariantList = 9,
    kString = 10,
};

// A string length of all ones is read as an empty string.
constexpr std::uint32_t kNullString = 0xFFFFFFFFu;
// Deeper nesting than any plugin message has; keeps hostile bytes from exhausting the stack.
constexpr int kMaxDepth = 32;

class Writer {
  public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    // Writes most significant byte first, so 0x01020304 becomes 01 02 03 04.
    void u32(std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            u8(static_cast<std::uint8_t>(v >> shift));
        }
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v >> 32));
        u32(static_cast<std::uint32_t>(v));
    }
    // The length counts bytes, not characters, so u"ab" is written as 4 and then 00 61 00 62.
    void text(const std::u16string& s) {
        u32(static_cast<std::uint32_t>(s.size() * 2));
        for (char16_t c : s) {
            u8(static_cast<std::uint8_t>(c >> 8));
            u8(static_cast<std::uint8_t>(c));
        }
    }
    void value(const PlainValue& v) {
        struct Visit {
            Writer& w;
            // An empty value writes nothing at all, not even a header.
            void operator()(std::monostate) const {}
            void operator()(bool b) const {
                w.header(kBool);
                w.u8(b ? 1 : 0);
            }
            void operator()(std::int32_t i) const {
                w.header(kInt);
                w.u32(static_cast<std::uint32_t>(i));
            }
            void operator()(std::int64_t i) const {
                w.header(kLongLong);
                w.u64(static_cast<std::uint64_t>(i));
            }
            void operator()(double d) const {
                std::uint64_t raw;
                // The double's bit pattern is copied as it is, so every value, NaN included, comes
                // back bit for bit.
                std::memcpy(&raw, &d, sizeof raw);
                w.header(kDouble);
                w.u64(raw);
            }
            void operator()(const std::u16string& s) const {
                w.header(kString);
                w.text(s);
            }
            void operator()(const PlainList& list) const {
                w.header(kVariantList);
                w.u32(static_cast<std::uint32_t>(list.size()));
                for (const PlainValue& item : list) {
                    w.value(item);
                }
            }
            void operator()(const PlainMap& map) const {
                w.header(kVariantMap);
                w.u32(static_cast<std::uint32_t>(map.size()));
                // Pairs are written in the map's own iteration order.
                for (const auto& [key, item] : map) {
                    w.text(key);
                    w.value(item);
                }
            }
        };
        std::visit(Visit{*this}, v.value);
    }
    void header(std::uint32_t type) {
        u32(type);
        u8(0);  // not null
    }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

class Reader {
  public:
    Reader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    bool atEnd() const { return position_ == size_; }

    bool u8(std::uint8_t& v) {
        // position_ never exceeds size_, so this subtraction cannot wrap. The same holds for each
        // other size check.
        if (size_ - position_ < 1) {
            return false;
        }
        v = bytes_[position_++];
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (size_ - position_ < 4) {
            return false;
        }
        v = 0;
        for (int i = 0; i < 4; ++i) {
            v = (v << 8) | bytes_[position_++];
        }
        return true;
    }
    bool u64(std::uint64_t& v) {
        std::uint32_t high = 0;
        std::uint32_t low = 0;
        if (!u32(high) || !u32(low)) {
            return false;
        }
        v = (static_cast<std::uint64_t>(high) << 32) | low;
        return true;
    }
    bool text(std::u16string& s) {
        std::uint32_t length = 0;
        if (!u32(length)) {
            return false;
        }
        s.clear();
        if (length == kNullString) {
            return true;
        }
        // An odd length cannot hold whole UTF-16 units. For example, length 6 gives 3 units, high
        // byte first.
        if (length % 2 != 0 || size_ - position_ < length) {
            return false;
        }
        s.reserve(length / 2);
        for (std::uint32_t i = 0; i < length; i += 2) {
            s.push_back(static_cast<char16_t>((bytes_[position_] << 8) | bytes_[position_ + 1]));
            position_ += 2;
        }
        return true;
    }
    bool count(std::uint32_t& n, std::size_t smallest_item) {
        // Every item takes at least `smallest_item` bytes: a count beyond what is left is false.
        return u32(n) && n <= (size_ - position_) / smallest_item;
    }

    bool value(PlainValue& out, int depth) {
        // The top level is depth 0, so values down to depth 32 are accepted and depth 33 is
        // refused.
        if (depth > kMaxDepth) {
            return false;
        }
        std::uint32_t type = 0;
        std::uint8_t is_null = 0;
        if (!u32(type) || !u8(is_null)) {
            return false;
        }
        switch (type) {
            case kBool: {
                std::uint8_t b = 0;
                if (!u8(b))
                    return false;
                out.value = b != 0;
                return true;
            }
            case kInt: {
                std::uint32_t i = 0;
                if (!u32(i))
                    return false;
                out.value = static_cast<std::int32_t>(i);
                return true;
            }
            case kLongLong: {
                std::uint64_t i = 0;
                if (!u64(i))
                    return false;
                out.value = static_cast<std::int64_t>(i);
                return true;
            }
            case kDouble: {
                std::uint64_t raw = 0;
                if (!u64(raw))
                    return false;
                double d;
                std::memcpy(&d, &raw, sizeof d);
                out.value = d;
                return true;
            }
            case kString: {
                std::u16string s;
                if (!text(s))
                    return false;
                out.value = std::move(s);
                return true;
            }
            case kVariantList: {
                std::uint32_t n = 0;
                // Each list item needs at least 5 bytes (type and flag). With 20 bytes left, a
                // count of 5 is refused because 20 / 5 = 4, and nothing is allocated first.
                if (!count(n, 5))
                    return false;
                PlainList list;
                for (std::uint32_t i = 0; i < n; ++i) {
                    PlainValue item;
                    if (!value(item, depth + 1))
                        return false;
                    list.push_back(std::move(item));
                }
                out.value = std::move(list);
                return true;
            }
            case kVariantMap: {
                std::uint32_t n = 0;
                // Each pair needs at least 9 bytes: a 4-byte key length plus a 5-byte value
                // header.
                if (!count(n, 9))
                    return false;
                PlainMap map;
                for (std::uint32_t i = 0; i < n; ++i) {
                    std::u16string key;
                    PlainValue item;
                    if (!text(key) || !value(item, depth + 1))
                        return false;
                    // With a duplicate key, the later value wins.
                    map.insert_or_assign(std::move(key), std::move(item));
                }
                out.value = std::move(map);
                return true;
            }
            default:
                return false;
        }
    }

  private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace

// Returns null both when this value is not a map and when the key is absent.
const PlainValue* PlainValue::find(const std::u16string& key) const {
    const PlainMap* entries = map();
    if (!entries) {
        return nullptr;
    }
    auto it = entries->find(key);
    return it == entries->end() ? nullptr : &it->second;
}

std::vector<std::uint8_t> EncodePlainValue(const PlainValue& value) {
    Writer writer;
    writer.value(value);
    return writer.take();
}

std::optional<PlainValue> DecodePlainValue(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) {
        return PlainValue{};
    }
    Reader reader(bytes, size);
    PlainValue value;
    // Bytes left over after the first value make the whole input invalid.
    if (!reader.value(value, 0) || !reader.atEnd()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace vplugins
